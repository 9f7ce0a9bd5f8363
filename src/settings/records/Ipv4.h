#pragma once

#include <cstdint>

// An IPv4 value as the instruments store it: the first octet of the dotted
// quad in the lowest byte, so Ipv4(10, 0, 0, 1) is 0x0100000A.
constexpr uint32_t Ipv4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a | (b << 8) | (c << 16) | (d << 24);
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The instrument's Ethernet interface. An IPv4 value holds the first octet
// of the dotted quad in its lowest byte: 10.0.0.1 is 0x0100000A.
#pragma pack(push, 1)
struct alignas(4) TMbtcpipSettings
{
    uint32_t ipAddress;
    uint32_t netMask;
    uint32_t gateway;
    uint32_t dnsServer;
    uint32_t dhcp;      // 0 static addresses, 1 automatic
    uint32_t keepAlive; // seconds
};
#pragma pack(pop)

static_assert(sizeof(TMbtcpipSettings) == 24, "TMbtcpipSettings size");
static_assert(alignof(TMbtcpipSettings) == 4, "TMbtcpipSettings: its 32-bit fields are read in place");
static_assert(offsetof(TMbtcpipSettings, ipAddress) == 0, "TMbtcpipSettings layout");
static_assert(offsetof(TMbtcpipSettings, netMask) == 4, "TMbtcpipSettings layout");
static_assert(offsetof(TMbtcpipSettings, gateway) == 8, "TMbtcpipSettings layout");
static_assert(offsetof(TMbtcpipSettings, dnsServer) == 12, "TMbtcpipSettings layout");
static_assert(offsetof(TMbtcpipSettings, dhcp) == 16, "TMbtcpipSettings layout");
static_assert(offsetof(TMbtcpipSettings, keepAlive) == 20, "TMbtcpipSettings layout");
static_assert(std::is_trivially_copyable_v<TMbtcpipSettings>, "TMbtcpipSettings is a memory image");

/*
 * Computes both checksums a byte at a time from 256-entry tables, built by running the bitwise
 * division for each byte value. Neither function inverts its result, so a returned value can serve
 * as init for the next piece of data, and a length of zero returns init unchanged.
 */
#include "modbus/Crc.h"

#include <array>

namespace {

std::array<uint16_t, 256> MakeCrc16Table()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        table[i] = crc;
    }
    return table;
}

// For i = 1 the bit reaches the top after seven shifts and the eighth folds in the polynomial, so
// entry 1 is 0x04C11DB7.
std::array<uint32_t, 256> MakeCrc32Table()
{
    std::array<uint32_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint32_t crc = uint32_t(i) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        table[i] = crc;
    }
    return table;
}

// Built during static initialisation and never written afterwards, so every
// thread may read them.
const std::array<uint16_t, 256> crc16Table = MakeCrc16Table();
const std::array<uint32_t, 256> crc32Table = MakeCrc32Table();

} // namespace

uint16_t Crc16(const uint8_t* data, uint16_t length, uint16_t init)
{
    uint16_t crc = init;
    for (uint16_t i = 0; i < length; ++i)
        crc = uint16_t((crc >> 8) ^ crc16Table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

uint32_t Crc32(const uint8_t* data, uint32_t length, uint32_t init)
{
    uint32_t crc = init;
    for (uint32_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ crc32Table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

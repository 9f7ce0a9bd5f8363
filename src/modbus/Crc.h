#pragma once

#include <cstdint>

// CRC-16/MODBUS (reflected polynomial 0xA001, no final XOR); callers pass 0xFFFF.
uint16_t Crc16(const uint8_t* data, uint16_t length, uint16_t init);

// CRC-32 with polynomial 0x04C11DB7, most significant bit first, no reflection and
// no final XOR; with init 0xFFFFFFFF this is CRC-32/MPEG-2.
uint32_t Crc32(const uint8_t* data, uint32_t length, uint32_t init);

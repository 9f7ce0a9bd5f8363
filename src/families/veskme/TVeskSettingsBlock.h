#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "settings/records/TMbrtuSettings.h"
#include "settings/records/TMbtcpipSettings.h"

// The transmitter's settings block from holding register 2000, in its two
// variants. Each ends with the CRC-32 trailer over the bytes before it.
#pragma pack(push, 1)
struct TVeskSettingsBlock
{
    // RS-485 models: their Modbus RTU line only.
    struct alignas(4) Rs
    {
        TMbrtuSettings mbrtu;
        uint32_t crc;
    };

    // Ethernet models: the RTU line and the network interface.
    struct alignas(4) Ethernet
    {
        TMbrtuSettings mbrtu;
        TMbtcpipSettings mbtcpip;
        uint32_t crc;
    };
};
#pragma pack(pop)

static_assert(sizeof(TVeskSettingsBlock::Rs) == 24, "RS-485 transmitter block is 12 registers");
static_assert(alignof(TVeskSettingsBlock::Rs) == 4, "Rs: its 32-bit fields are read in place");
static_assert(offsetof(TVeskSettingsBlock::Rs, mbrtu) == 0, "TVeskSettingsBlock::Rs layout");
static_assert(offsetof(TVeskSettingsBlock::Rs, crc) == 20, "TVeskSettingsBlock::Rs layout");
static_assert(sizeof(TVeskSettingsBlock::Ethernet) == 48, "Ethernet transmitter block is 24 registers");
static_assert(alignof(TVeskSettingsBlock::Ethernet) == 4, "Ethernet: its 32-bit fields are read in place");
static_assert(offsetof(TVeskSettingsBlock::Ethernet, mbrtu) == 0, "TVeskSettingsBlock::Ethernet layout");
static_assert(offsetof(TVeskSettingsBlock::Ethernet, mbtcpip) == 20, "TVeskSettingsBlock::Ethernet layout");
static_assert(offsetof(TVeskSettingsBlock::Ethernet, crc) == 44, "TVeskSettingsBlock::Ethernet layout");
static_assert(std::is_trivially_copyable_v<TVeskSettingsBlock::Rs>, "a block is a memory image");
static_assert(std::is_trivially_copyable_v<TVeskSettingsBlock::Ethernet>, "a block is a memory image");

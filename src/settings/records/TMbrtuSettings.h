/*
 * Lays out the serial line settings as five 32-bit fields and stops the build if their size,
 * offsets or alignment change.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The instrument's own Modbus RTU line.
#pragma pack(push, 1)
struct alignas(4) TMbrtuSettings
{
    uint32_t address;      // slave address 1..247
    int32_t baudCode;      // 3 = 9600, 4 = 19200, 5 = 38400, 6 = 57600, 7 = 115200
    int32_t parity;        // 0 none, 1 even, 2 odd
    // Codes must not be compared as lengths: code 1 is shorter than code 0.
    int32_t stopBits;      // 0 = 1.0, 1 = 0.5, 2 = 2.0, 3 = 1.5 (not ascending)
    // A stored 50 means 500 ms.
    uint32_t responseTime; // units of 10 ms
};
#pragma pack(pop)

static_assert(sizeof(TMbrtuSettings) == 20, "TMbrtuSettings size");
// Packing to 1 alone would lower the alignment to 1; alignas(4) restores it.
static_assert(alignof(TMbrtuSettings) == 4, "TMbrtuSettings: its 32-bit fields are read in place");
static_assert(offsetof(TMbrtuSettings, address) == 0, "TMbrtuSettings layout");
static_assert(offsetof(TMbrtuSettings, baudCode) == 4, "TMbrtuSettings layout");
static_assert(offsetof(TMbrtuSettings, parity) == 8, "TMbrtuSettings layout");
static_assert(offsetof(TMbrtuSettings, stopBits) == 12, "TMbrtuSettings layout");
static_assert(offsetof(TMbrtuSettings, responseTime) == 16, "TMbrtuSettings layout");
// Keeps copying the record as raw bytes with memcpy valid.
static_assert(std::is_trivially_copyable_v<TMbrtuSettings>, "TMbrtuSettings is a memory image");

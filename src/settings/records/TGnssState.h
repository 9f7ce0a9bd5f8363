#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The navigation part of the Bluetooth gateway's state image, as it lies in
// memory after a read. Only the named fields are shown.
#pragma pack(push, 1)
struct alignas(4) TGnssState
{
    static constexpr uint32_t DataPresent = 0x0001;     // bit 0
    static constexpr uint32_t ModuleMissing = 0x0400;   // bit 10

    uint32_t flags;
    uint32_t reserved0;
    uint32_t fixTime;       // seconds since 1970-01-01 00:00 UTC
    uint32_t reserved1;
    int32_t latitude;       // degrees x 10 000 000
    int32_t longitude;      // degrees x 10 000 000
    uint32_t fixMode;       // index of the fix mode text, wraps modulo 7
    uint32_t satellites;
    float hdop;
    uint32_t reserved2[5];
    float course;           // degrees from north
    uint32_t reserved3;
    float speed;            // km/h
    uint32_t reserved4[5];
};
#pragma pack(pop)

static_assert(sizeof(float) == 4, "float is 32-bit");
static_assert(sizeof(TGnssState) == 88, "TGnssState size");
static_assert(alignof(TGnssState) == 4, "TGnssState: its 32-bit fields are read in place");
static_assert(offsetof(TGnssState, flags) == 0, "TGnssState layout");
static_assert(offsetof(TGnssState, fixTime) == 8, "TGnssState layout");
static_assert(offsetof(TGnssState, latitude) == 16, "TGnssState layout");
static_assert(offsetof(TGnssState, longitude) == 20, "TGnssState layout");
static_assert(offsetof(TGnssState, fixMode) == 24, "TGnssState layout");
static_assert(offsetof(TGnssState, satellites) == 28, "TGnssState layout");
static_assert(offsetof(TGnssState, hdop) == 32, "TGnssState layout");
static_assert(offsetof(TGnssState, course) == 56, "TGnssState layout");
static_assert(offsetof(TGnssState, speed) == 64, "TGnssState layout");
static_assert(std::is_trivially_copyable_v<TGnssState>, "TGnssState is a memory image");

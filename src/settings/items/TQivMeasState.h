#pragma once

#include <cstddef>
#include <cstdint>

// The logger's channel state: input registers 80..87 as four native 32-bit
// words. Words A and B together say which readings are valid: temperature
// and humidity when (A >> 16) & B is non-zero, CO2 when A & B is non-zero.
#pragma pack(push, 1)
struct alignas(4) TQivMeasState
{
    uint32_t word0;     // registers 80-81
    uint32_t channelsA; // registers 82-83
    uint32_t channelsB; // registers 84-85
    uint32_t word3;     // registers 86-87
};
#pragma pack(pop)

static_assert(sizeof(TQivMeasState) == 16, "TQivMeasState is the image of input registers 80..87");
static_assert(alignof(TQivMeasState) == 4, "TQivMeasState: its 32-bit fields are read in place");
static_assert(offsetof(TQivMeasState, channelsA) == 4, "TQivMeasState layout");
static_assert(offsetof(TQivMeasState, channelsB) == 8, "TQivMeasState layout");

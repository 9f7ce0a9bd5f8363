#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Alarm settings of one measuring channel of a logger.
#pragma pack(push, 1)
struct alignas(4) TViolationChannel
{
    float upperThreshold;
    float lowerThreshold;
    int32_t upperDuration; // minutes above the upper threshold; 0 = not checked
    int32_t lowerDuration; // minutes below the lower threshold; 0 = not checked
};
#pragma pack(pop)

static_assert(sizeof(float) == 4, "thresholds are 32-bit floats");
static_assert(sizeof(TViolationChannel) == 16, "TViolationChannel size");
static_assert(alignof(TViolationChannel) == 4, "TViolationChannel: its 32-bit fields are read in place");
static_assert(offsetof(TViolationChannel, upperThreshold) == 0, "TViolationChannel layout");
static_assert(offsetof(TViolationChannel, lowerThreshold) == 4, "TViolationChannel layout");
static_assert(offsetof(TViolationChannel, upperDuration) == 8, "TViolationChannel layout");
static_assert(offsetof(TViolationChannel, lowerDuration) == 12, "TViolationChannel layout");
static_assert(std::is_trivially_copyable_v<TViolationChannel>, "TViolationChannel is a memory image");

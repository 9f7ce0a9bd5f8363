#pragma once

#include <cstddef>
#include <cstdint>

// The transmitter's readings: input registers 18..39 as the Modbus client
// lands them in memory (each 32-bit value native little-endian).
#pragma pack(push, 1)
struct alignas(4) TVeskMeasData
{
    float rawHumidity;      // registers 18-19, %, without adjustment
    float humidity;         // registers 20-21, %
    uint32_t reserved8;     // registers 22-23
    float rawTemperature;   // registers 24-25, °C, without adjustment
    uint32_t reserved16[3]; // registers 26-31
    float temperature;      // registers 32-33, °C
    uint32_t reserved32;    // registers 34-35
    float dewPoint;         // registers 36-37, °C
    uint32_t reserved40;    // registers 38-39
};
#pragma pack(pop)

static_assert(sizeof(TVeskMeasData) == 44, "TVeskMeasData is the image of input registers 18..39");
static_assert(alignof(TVeskMeasData) == 4, "TVeskMeasData: its 32-bit fields are read in place");
static_assert(offsetof(TVeskMeasData, rawHumidity) == 0, "TVeskMeasData layout");
static_assert(offsetof(TVeskMeasData, humidity) == 4, "TVeskMeasData layout");
static_assert(offsetof(TVeskMeasData, rawTemperature) == 12, "TVeskMeasData layout");
static_assert(offsetof(TVeskMeasData, temperature) == 28, "TVeskMeasData layout");
static_assert(offsetof(TVeskMeasData, dewPoint) == 36, "TVeskMeasData layout");
static_assert(sizeof(float) == 4, "readings are IEEE single precision");

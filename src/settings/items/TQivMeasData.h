#pragma once

#include <cstddef>
#include <cstdint>

// The logger's readings: input registers 0..51 as the Modbus client lands
// them in memory (each 32-bit value native little-endian). Only the first
// three values are decoded by the measurement group.
#pragma pack(push, 1)
struct alignas(4) TQivMeasData
{
    float temperature;   // registers 0-1, °C
    float humidity;      // registers 2-3, %
    float co2;           // registers 4-5, ppm
    uint8_t rest[92];    // registers 6-51
};
#pragma pack(pop)

static_assert(sizeof(TQivMeasData) == 104, "TQivMeasData is the image of input registers 0..51");
static_assert(alignof(TQivMeasData) == 4, "TQivMeasData: its 32-bit fields are read in place");
static_assert(offsetof(TQivMeasData, temperature) == 0, "TQivMeasData layout");
static_assert(offsetof(TQivMeasData, humidity) == 4, "TQivMeasData layout");
static_assert(offsetof(TQivMeasData, co2) == 8, "TQivMeasData layout");
static_assert(offsetof(TQivMeasData, rest) == 12, "TQivMeasData layout");

#pragma once

#include "settings/records/TBtDevice.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The Bluetooth gateway's sensor list inside its settings block: 30 sensor
// records followed by the sensor silence timeout.
#pragma pack(push, 1)
struct alignas(4) TBtDevicesList
{
    static constexpr int Count = 30;

    TBtDevice devices[Count];
    uint32_t silenceTimeout; // minutes, 2..10
};
#pragma pack(pop)

static_assert(sizeof(TBtDevicesList) == 1084, "TBtDevicesList size");
static_assert(alignof(TBtDevicesList) == 4, "TBtDevicesList: its 32-bit fields are read in place");
static_assert(offsetof(TBtDevicesList, devices) == 0, "TBtDevicesList layout");
static_assert(offsetof(TBtDevicesList, silenceTimeout) == 1080, "TBtDevicesList layout");
static_assert(std::is_trivially_copyable_v<TBtDevicesList>, "TBtDevicesList is a memory image");

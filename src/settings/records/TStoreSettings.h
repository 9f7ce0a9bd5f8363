#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The logger's general settings, the first 152 bytes of every logger block.
#pragma pack(push, 1)
struct alignas(4) TStoreSettings
{
    char deviceName[64];     // Windows-1251
    char objectName[64];     // Windows-1251
    uint32_t recordPeriod;   // minutes
    uint32_t soundAlarm;     // 0 off, 1 on
    uint32_t reserved1;      // kept as read
    uint32_t sensor;         // 1 external, 2 internal
    uint32_t reserved2;      // kept as read
    uint32_t scdCalibration; // 0 off, 1 on, 2 state unknown
};
#pragma pack(pop)

static_assert(sizeof(TStoreSettings) == 152, "TStoreSettings size");
static_assert(alignof(TStoreSettings) == 4, "TStoreSettings: its 32-bit fields are read in place");
static_assert(offsetof(TStoreSettings, deviceName) == 0, "TStoreSettings layout");
static_assert(offsetof(TStoreSettings, objectName) == 64, "TStoreSettings layout");
static_assert(offsetof(TStoreSettings, recordPeriod) == 128, "TStoreSettings layout");
static_assert(offsetof(TStoreSettings, soundAlarm) == 132, "TStoreSettings layout");
static_assert(offsetof(TStoreSettings, reserved1) == 136, "TStoreSettings layout");
static_assert(offsetof(TStoreSettings, sensor) == 140, "TStoreSettings layout");
static_assert(offsetof(TStoreSettings, reserved2) == 144, "TStoreSettings layout");
static_assert(offsetof(TStoreSettings, scdCalibration) == 148, "TStoreSettings layout");
static_assert(std::is_trivially_copyable_v<TStoreSettings>, "TStoreSettings is a memory image");

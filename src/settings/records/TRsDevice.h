#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One slave on the RS-485 gateway's line. A record whose slaveId is 0 holds
// no slave.
#pragma pack(push, 1)
struct alignas(4) TRsDevice
{
    // The gateway's list holds this many records, directly followed by its
    // three request specifications.
    static constexpr int ListSize = 30;
    static constexpr uint32_t FirstModelCode = 17;
    static constexpr uint32_t TimeSyncFlag = 0x1;

    uint32_t spec;       // specification index, taken modulo 3
    uint32_t slaveId;    // Modbus address; 0 = empty record
    uint32_t zoneId;
    uint32_t modelCode;  // FirstModelCode + index in the model-name list
    uint32_t modelParam; // set with some models, never shown
    uint32_t flags;      // bit 0: the gateway sets the slave's clock
};
#pragma pack(pop)

static_assert(sizeof(TRsDevice) == 24, "TRsDevice size");
static_assert(alignof(TRsDevice) == 4, "TRsDevice: its 32-bit fields are read in place");
static_assert(offsetof(TRsDevice, spec) == 0, "TRsDevice layout");
static_assert(offsetof(TRsDevice, slaveId) == 4, "TRsDevice layout");
static_assert(offsetof(TRsDevice, zoneId) == 8, "TRsDevice layout");
static_assert(offsetof(TRsDevice, modelCode) == 12, "TRsDevice layout");
static_assert(offsetof(TRsDevice, modelParam) == 16, "TRsDevice layout");
static_assert(offsetof(TRsDevice, flags) == 20, "TRsDevice layout");
static_assert(std::is_trivially_copyable_v<TRsDevice>, "TRsDevice is a memory image");
static_assert(sizeof(TRsDevice) * TRsDevice::ListSize == 720, "device list size");

#pragma once

#include <cstddef>
#include <type_traits>

#include "settings/records/TModbusRequestSpec.h"

// A request specification of the RS-485 gateway: the device type it reads
// (a Windows-1251 text) and its requests in the order the gateway sends them.
#pragma pack(push, 1)
struct alignas(4) TSpecification
{
    static constexpr int RequestCount = 5;

    char deviceName[24];
    TModbusRequestSpec requests[RequestCount];
};
#pragma pack(pop)

static_assert(sizeof(TSpecification) == 124, "TSpecification size");
static_assert(alignof(TSpecification) == 4, "TSpecification: its 32-bit fields are read in place");
static_assert(offsetof(TSpecification, deviceName) == 0, "TSpecification layout");
static_assert(offsetof(TSpecification, requests) == 24, "TSpecification layout");
static_assert(std::is_trivially_copyable_v<TSpecification>, "TSpecification is a memory image");

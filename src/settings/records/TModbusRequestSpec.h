#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One Modbus request that the RS-485 gateway sends to every slave bound to
// its specification.
#pragma pack(push, 1)
struct alignas(4) TModbusRequestSpec
{
    int32_t function;       // 2, 3, 4 or 16
    uint32_t dataAddress;   // first register (first discrete input for function 2)
    uint32_t registerCount; // registers (inputs for function 2)
    uint32_t reserved;      // carried through unchanged
    int32_t dataType;       // position in the data-type list; 0 = not executed
};
#pragma pack(pop)

static_assert(sizeof(TModbusRequestSpec) == 20, "TModbusRequestSpec size");
static_assert(alignof(TModbusRequestSpec) == 4, "TModbusRequestSpec: its 32-bit fields are read in place");
static_assert(offsetof(TModbusRequestSpec, function) == 0, "TModbusRequestSpec layout");
static_assert(offsetof(TModbusRequestSpec, dataAddress) == 4, "TModbusRequestSpec layout");
static_assert(offsetof(TModbusRequestSpec, registerCount) == 8, "TModbusRequestSpec layout");
static_assert(offsetof(TModbusRequestSpec, reserved) == 12, "TModbusRequestSpec layout");
static_assert(offsetof(TModbusRequestSpec, dataType) == 16, "TModbusRequestSpec layout");
static_assert(std::is_trivially_copyable_v<TModbusRequestSpec>, "TModbusRequestSpec is a memory image");

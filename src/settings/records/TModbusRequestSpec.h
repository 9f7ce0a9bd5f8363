#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One Modbus request that the RS-485 gateway sends to every slave bound to
// its specification.
#pragma pack(push, 1)
struct alignas(4) TModbusRequestSpec
{
    // The function codes the gateway sends.
    static constexpr int32_t ReadDiscreteInputs = 2;
    static constexpr int32_t ReadHoldingRegisters = 3;
    static constexpr int32_t ReadInputRegisters = 4;
    static constexpr int32_t WriteHoldingRegisters = 16;

    // What the answer holds; the code is the position in the data-type list.
    enum DataType : int32_t {
        NotExecuted = 0,
        Uint16 = 1,
        Int16 = 2,
        Int16D10 = 3,
        Int16D100 = 4,
        Uint32 = 5,
        Int32 = 6,
        Float32 = 7,
        Bit = 8,
        Time = 9,
        TimeIso = 10,
        DataTypeCount = 11
    };

    // The 32-bit types: each value takes a whole register pair.
    static constexpr bool IsTwoRegisterType(int32_t dataType)
    {
        return dataType == Uint32 || dataType == Int32 || dataType == Float32 || dataType == Time
               || dataType == TimeIso;
    }

    // The most registers (or inputs) one request reads.
    static constexpr uint32_t MaxRegisterCount = 10;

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

#pragma once

#include <cstddef>
#include <cstdint>

// The instrument's identification record: holding registers 0..5 exactly as
// the Modbus client lands them in memory. Inside each 4-byte group the two
// registers trade places, so the type word (register 0) sits at offset 2.
#pragma pack(push, 1)
struct alignas(2) TDevInfo
{
    uint16_t Register1;       // register 1, read but not interpreted
    uint16_t DeviceType;      // register 0, family and option bits
    uint16_t SerialHigh;      // register 3
    uint16_t FirmwareVersion; // register 2, major = >> 12, minor = & 0xFFF
    uint16_t Register5;       // register 5, read but not interpreted
    uint16_t SerialLow;       // register 4

    // Family bits of DeviceType.
    static constexpr uint16_t DEV_FAMILY_MASK = 0xFC00;
    static constexpr uint16_t DEV_FAMILY_LOGGER = 0x0400;
    static constexpr uint16_t DEV_FAMILY_GATEWAY = 0x0800;
    static constexpr uint16_t DEV_FAMILY_TRANSMITTER = 0x0C00;

    // Option bits below the family.
    static constexpr uint16_t DEV_OPT_RS485 = 0x0001;
    static constexpr uint16_t DEV_OPT_ETHERNET = 0x0002;
    static constexpr uint16_t DEV_OPT_WIFI = 0x0004;
    static constexpr uint16_t DEV_OPT_LTE = 0x0008;
    static constexpr uint16_t DEV_OPT_BLUETOOTH = 0x0010; // gateway: BT gateway when set, RS-485 gateway when clear
    static constexpr uint16_t DEV_OPT_CLOUD = 0x0040;
    static constexpr uint16_t DEV_OPT_SENSOR = 0x0080;
    static constexpr uint16_t DEV_QIV_CO2 = 0x0100;
    static constexpr uint16_t DEV_QIV_ALARM = 0x0200;

    // Type codes of older transmitters, which carry no family bits.
    static constexpr uint16_t DEV_LEGACY_0101 = 0x0101;
    static constexpr uint16_t DEV_LEGACY_0105 = 0x0105; // Ethernet
    static constexpr uint16_t DEV_LEGACY_0106 = 0x0106;
    static constexpr uint16_t DEV_LEGACY_0108 = 0x0108; // Ethernet

    uint16_t Family() const { return uint16_t(DeviceType & DEV_FAMILY_MASK); }
    uint32_t SerialNumber() const { return uint32_t(SerialHigh) * 65536u + SerialLow; }
};
#pragma pack(pop)

static_assert(sizeof(TDevInfo) == 12, "TDevInfo is the 12-byte image of registers 0..5");
static_assert(alignof(TDevInfo) == 2, "TDevInfo: its 16-bit fields are read in place");
static_assert(offsetof(TDevInfo, Register1) == 0, "TDevInfo layout");
static_assert(offsetof(TDevInfo, DeviceType) == 2, "TDevInfo layout");
static_assert(offsetof(TDevInfo, SerialHigh) == 4, "TDevInfo layout");
static_assert(offsetof(TDevInfo, FirmwareVersion) == 6, "TDevInfo layout");
static_assert(offsetof(TDevInfo, Register5) == 8, "TDevInfo layout");
static_assert(offsetof(TDevInfo, SerialLow) == 10, "TDevInfo layout");

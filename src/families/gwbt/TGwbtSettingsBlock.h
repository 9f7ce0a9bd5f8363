/*
 * Defines the settings of three gateway variants as memory images, so that registers read into a
 * struct can be used as fields without a decoding step. Byte packing keeps padding out, alignas(4)
 * restores the alignment that packing removes, and the assertions at the end pin the result. A
 * field at byte b starts in register 2000 + b / 2. The device list starts at a different byte in
 * each layout, so a block must be accessed through its own type.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "settings/records/TBrokerSettings.h"
#include "settings/records/TBtDevicesList.h"
#include "settings/records/TMbrtuSettings.h"
#include "settings/records/TMbtcpipSettings.h"
#include "settings/records/TMqttTopic.h"
#include "settings/records/TNtpSettings.h"

// The Bluetooth gateway's settings block from holding register 2000, in the
// layout of each model variant. Only the connected gateway's layout is ever
// transferred; each ends with the CRC-32 trailer over the bytes before it.
#pragma pack(push, 1)
struct TGwbtSettingsBlock
{
    // Reachability check of the network variants. No page shows it; it is
    // kept as read and written back.
    struct alignas(4) Ping
    {
        uint32_t address; // IPv4, first octet in the lowest byte
        uint32_t value;
    };

    // RS-485 models: the gateway's own Modbus RTU line and its sensors.
    struct alignas(4) Rs
    {
        TMbrtuSettings mbrtu;
        TBtDevicesList devices;
        // Covers bytes 0..1103 and lies in registers 2552..2553, since 2000 + 1104 / 2 = 2552.
        uint32_t crc;
    };

    // Ethernet models: line, network, MQTT publication and time.
    struct alignas(4) Ethernet
    {
        TMbrtuSettings mbrtu;
        TMbtcpipSettings mbtcpip;
        TMqttTopic mqttTopic;
        TBrokerSettings broker;
        TNtpSettings ntp;
        Ping ping;
        TBtDevicesList devices;
        uint32_t crc;
    };

    // LTE models: no wired interface to set up.
    struct alignas(4) Lte
    {
        TMqttTopic mqttTopic;
        TBrokerSettings broker;
        TNtpSettings ntp;
        Ping ping;
        // Fills bytes 484..511, registers 2242..2255. Without it the device list would move from
        // byte 512 to 484 and no longer match the gateway's registers.
        uint8_t reserved[28];
        TBtDevicesList devices;
        uint32_t crc;
    };
};
#pragma pack(pop)

static_assert(sizeof(TGwbtSettingsBlock::Ping) == 8, "ping record");
static_assert(alignof(TGwbtSettingsBlock::Ping) == 4, "Ping: its 32-bit fields are read in place");

static_assert(sizeof(TGwbtSettingsBlock::Rs) == 1108, "RS-485 gateway block is 554 registers");
static_assert(alignof(TGwbtSettingsBlock::Rs) == 4, "Rs: its 32-bit fields are read in place");
static_assert(offsetof(TGwbtSettingsBlock::Rs, mbrtu) == 0, "TGwbtSettingsBlock::Rs layout");
static_assert(offsetof(TGwbtSettingsBlock::Rs, devices) == 20, "TGwbtSettingsBlock::Rs layout");
// The timeout lies 1080 bytes into the list record (1100 - 20), as it does in the other two
// layouts. A change to TBtDevicesList therefore shows up in all three sets of assertions.
static_assert(offsetof(TGwbtSettingsBlock::Rs, devices) + offsetof(TBtDevicesList, silenceTimeout) == 1100,
              "TGwbtSettingsBlock::Rs layout");
static_assert(offsetof(TGwbtSettingsBlock::Rs, crc) == 1104, "TGwbtSettingsBlock::Rs layout");

// The sizes add up without gaps: 20 line + 24 network + 128 topic + 304 broker + 44 time + 8 ping
// + 1084 devices + 4 CRC = 1616.
static_assert(sizeof(TGwbtSettingsBlock::Ethernet) == 1616, "Ethernet gateway block is 808 registers");
static_assert(alignof(TGwbtSettingsBlock::Ethernet) == 4, "Ethernet: its 32-bit fields are read in place");
static_assert(offsetof(TGwbtSettingsBlock::Ethernet, mbrtu) == 0, "TGwbtSettingsBlock::Ethernet layout");
static_assert(offsetof(TGwbtSettingsBlock::Ethernet, mbtcpip) == 20, "TGwbtSettingsBlock::Ethernet layout");
static_assert(offsetof(TGwbtSettingsBlock::Ethernet, mqttTopic) == 44, "TGwbtSettingsBlock::Ethernet layout");
static_assert(offsetof(TGwbtSettingsBlock::Ethernet, broker) == 172, "TGwbtSettingsBlock::Ethernet layout");
static_assert(offsetof(TGwbtSettingsBlock::Ethernet, ntp) == 476, "TGwbtSettingsBlock::Ethernet layout");
static_assert(offsetof(TGwbtSettingsBlock::Ethernet, ping) == 520, "TGwbtSettingsBlock::Ethernet layout");
static_assert(offsetof(TGwbtSettingsBlock::Ethernet, devices) == 528, "TGwbtSettingsBlock::Ethernet layout");
static_assert(offsetof(TGwbtSettingsBlock::Ethernet, devices) + offsetof(TBtDevicesList, silenceTimeout) == 1608,
              "TGwbtSettingsBlock::Ethernet layout");
static_assert(offsetof(TGwbtSettingsBlock::Ethernet, crc) == 1612, "TGwbtSettingsBlock::Ethernet layout");

// This is 16 bytes less than Ethernet: the 44 bytes of line and network records are gone and 28
// reserved bytes are added.
static_assert(sizeof(TGwbtSettingsBlock::Lte) == 1600, "LTE gateway block is 800 registers");
static_assert(alignof(TGwbtSettingsBlock::Lte) == 4, "Lte: its 32-bit fields are read in place");
static_assert(offsetof(TGwbtSettingsBlock::Lte, mqttTopic) == 0, "TGwbtSettingsBlock::Lte layout");
static_assert(offsetof(TGwbtSettingsBlock::Lte, broker) == 128, "TGwbtSettingsBlock::Lte layout");
static_assert(offsetof(TGwbtSettingsBlock::Lte, ntp) == 432, "TGwbtSettingsBlock::Lte layout");
static_assert(offsetof(TGwbtSettingsBlock::Lte, ping) == 476, "TGwbtSettingsBlock::Lte layout");
static_assert(offsetof(TGwbtSettingsBlock::Lte, reserved) == 484, "TGwbtSettingsBlock::Lte layout");
static_assert(offsetof(TGwbtSettingsBlock::Lte, devices) == 512, "TGwbtSettingsBlock::Lte layout");
static_assert(offsetof(TGwbtSettingsBlock::Lte, devices) + offsetof(TBtDevicesList, silenceTimeout) == 1592,
              "TGwbtSettingsBlock::Lte layout");
static_assert(offsetof(TGwbtSettingsBlock::Lte, crc) == 1596, "TGwbtSettingsBlock::Lte layout");

// The factory defaults clear a whole block with memset, which a member with a virtual function or
// an owning type such as QString would not survive.
static_assert(std::is_trivially_copyable_v<TGwbtSettingsBlock::Rs>, "a block is a memory image");
static_assert(std::is_trivially_copyable_v<TGwbtSettingsBlock::Ethernet>, "a block is a memory image");
static_assert(std::is_trivially_copyable_v<TGwbtSettingsBlock::Lte>, "a block is a memory image");

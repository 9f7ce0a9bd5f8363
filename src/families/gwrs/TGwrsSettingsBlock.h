#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "settings/records/TBrokerSettings.h"
#include "settings/records/TMbrtuSettings.h"
#include "settings/records/TMbtcpipSettings.h"
#include "settings/records/TMqttTopic.h"
#include "settings/records/TNtpSettings.h"
#include "settings/records/TRsDevice.h"
#include "settings/records/TSpecMqttAddon.h"
#include "settings/records/TSpecification.h"

// The RS-485 gateway's settings block, holding registers 2000..3099, ending
// with the CRC-32 trailer over the bytes before it. The device list is
// directly followed by the specifications and those by their MQTT add-ons:
// the device-list table and the monitor groups reach the specifications
// from the device list, so nothing may ever be put between them.
#pragma pack(push, 1)
struct alignas(4) TGwrsSettingsBlock
{
    static constexpr int SpecCount = 3;

    TMbrtuSettings mbrtu;      // the gateway's own RTU line, on which it polls
    TMbtcpipSettings mbtcpip;
    TMqttTopic mqttTopic;
    TBrokerSettings broker;
    TNtpSettings ntp;
    uint32_t ping[2];          // IPv4 address checked for reachability, and a second value
    TRsDevice devices[TRsDevice::ListSize];
    TSpecification specs[SpecCount];
    TSpecMqttAddon specAddons[SpecCount];
    uint32_t crc;
};
#pragma pack(pop)

static_assert(sizeof(TGwrsSettingsBlock) == 2200, "the gateway block is 1100 registers");
static_assert(alignof(TGwrsSettingsBlock) == 4, "TGwrsSettingsBlock: its 32-bit fields are read in place");
static_assert(offsetof(TGwrsSettingsBlock, mbrtu) == 0, "TGwrsSettingsBlock layout");
static_assert(offsetof(TGwrsSettingsBlock, mbtcpip) == 20, "TGwrsSettingsBlock layout");
static_assert(offsetof(TGwrsSettingsBlock, mqttTopic) == 44, "TGwrsSettingsBlock layout");
static_assert(offsetof(TGwrsSettingsBlock, broker) == 172, "TGwrsSettingsBlock layout");
static_assert(offsetof(TGwrsSettingsBlock, ntp) == 476, "TGwrsSettingsBlock layout");
static_assert(offsetof(TGwrsSettingsBlock, ping) == 520, "TGwrsSettingsBlock layout");
static_assert(offsetof(TGwrsSettingsBlock, devices) == 528, "TGwrsSettingsBlock layout");
static_assert(offsetof(TGwrsSettingsBlock, specs) == 1248, "TGwrsSettingsBlock layout");
static_assert(offsetof(TGwrsSettingsBlock, specAddons) == 1620, "TGwrsSettingsBlock layout");
static_assert(offsetof(TGwrsSettingsBlock, crc) == 2196, "TGwrsSettingsBlock layout");
static_assert(offsetof(TGwrsSettingsBlock, specs) - offsetof(TGwrsSettingsBlock, devices) == 720,
              "the specifications follow the device list directly");
static_assert(offsetof(TGwrsSettingsBlock, specAddons) - offsetof(TGwrsSettingsBlock, specs) == 372,
              "the add-ons follow the specifications directly");
static_assert(std::is_trivially_copyable_v<TGwrsSettingsBlock>, "a block is a memory image");

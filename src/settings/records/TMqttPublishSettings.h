#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "settings/records/TMqttTopic.h"

// The loggers' publication record; in their blocks a TBrokerSettings follows
// it directly.
#pragma pack(push, 1)
struct alignas(4) TMqttPublishSettings
{
    TMqttTopic topic;
    char payload[128]; // payload template, Windows-1251
    uint32_t zone;     // zone number in cloud mode
};
#pragma pack(pop)

static_assert(sizeof(TMqttPublishSettings) == 260, "TMqttPublishSettings size");
static_assert(alignof(TMqttPublishSettings) == 4, "TMqttPublishSettings: its 32-bit fields are read in place");
static_assert(offsetof(TMqttPublishSettings, topic) == 0, "TMqttPublishSettings layout");
static_assert(offsetof(TMqttPublishSettings, payload) == 128, "TMqttPublishSettings layout");
static_assert(offsetof(TMqttPublishSettings, zone) == 256, "TMqttPublishSettings layout");
static_assert(std::is_trivially_copyable_v<TMqttPublishSettings>, "TMqttPublishSettings is a memory image");

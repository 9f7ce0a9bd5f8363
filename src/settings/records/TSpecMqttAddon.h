#pragma once

#include <cstddef>
#include <type_traits>

// How the answers of one specification are published: a suffix for the
// publication topic and a payload template with macros, both Windows-1251.
#pragma pack(push, 1)
struct TSpecMqttAddon
{
    char topicSuffix[64];
    char payload[128];
};
#pragma pack(pop)

static_assert(sizeof(TSpecMqttAddon) == 192, "TSpecMqttAddon size");
static_assert(offsetof(TSpecMqttAddon, topicSuffix) == 0, "TSpecMqttAddon layout");
static_assert(offsetof(TSpecMqttAddon, payload) == 64, "TSpecMqttAddon layout");
static_assert(std::is_trivially_copyable_v<TSpecMqttAddon>, "TSpecMqttAddon is a memory image");

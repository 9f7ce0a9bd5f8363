#pragma once

#include <cstddef>
#include <type_traits>

// The publication topic, a Windows-1251 text.
#pragma pack(push, 1)
struct TMqttTopic
{
    char topic[128];

    // Factory value: "data/username", the rest of the field zero.
    TMqttTopic();
};
#pragma pack(pop)

static_assert(sizeof(TMqttTopic) == 128, "TMqttTopic size");
static_assert(offsetof(TMqttTopic, topic) == 0, "TMqttTopic layout");
static_assert(std::is_trivially_copyable_v<TMqttTopic>, "TMqttTopic is a memory image");

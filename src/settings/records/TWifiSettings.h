#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Wi-Fi credentials as they lie in the settings block: two Windows-1251
// texts, each ending at its first NUL.
#pragma pack(push, 1)
struct TWifiSettings
{
    char ssid[32];
    char password[32];
};
#pragma pack(pop)

static_assert(sizeof(TWifiSettings) == 64, "TWifiSettings size");
static_assert(offsetof(TWifiSettings, ssid) == 0, "TWifiSettings layout");
static_assert(offsetof(TWifiSettings, password) == 32, "TWifiSettings layout");
static_assert(std::is_trivially_copyable_v<TWifiSettings>, "TWifiSettings is a memory image");

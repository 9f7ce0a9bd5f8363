#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Time synchronisation. The offset from UTC is kept as signed whole hours
// and unsigned minutes, so offsets between -1 h and 0 lose their sign.
#pragma pack(push, 1)
struct alignas(4) TNtpSettings
{
    char server[32];    // host name or address, Windows-1251
    int32_t utcHours;   // -14..14, carries the sign of the offset
    int32_t utcMinutes; // 0 or 30
    int32_t syncPeriod; // minutes

    // Factory values: the configured NTP pool host, UTC+07:00, every 60 min.
    TNtpSettings();
};
#pragma pack(pop)

static_assert(sizeof(TNtpSettings) == 44, "TNtpSettings size");
static_assert(alignof(TNtpSettings) == 4, "TNtpSettings: its 32-bit fields are read in place");
static_assert(offsetof(TNtpSettings, server) == 0, "TNtpSettings layout");
static_assert(offsetof(TNtpSettings, utcHours) == 32, "TNtpSettings layout");
static_assert(offsetof(TNtpSettings, utcMinutes) == 36, "TNtpSettings layout");
static_assert(offsetof(TNtpSettings, syncPeriod) == 40, "TNtpSettings layout");
static_assert(std::is_trivially_copyable_v<TNtpSettings>, "TNtpSettings is a memory image");

#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "settings/items/TQivLinkState.h"
#include "settings/records/TGnssState.h"

// The gateway's state, holding registers 1900..1971 as they lie in memory
// after a read: the link state of its modem or Wi-Fi module, then the state
// of its navigation module.
#pragma pack(push, 1)
struct alignas(4) TGwbtState
{
    TQivLinkState link;     // registers 1900..1927
    TGnssState navigation;  // registers 1928..1971
};
#pragma pack(pop)

static_assert(sizeof(TGwbtState) == 144, "TGwbtState is 72 registers");
static_assert(alignof(TGwbtState) == 4, "TGwbtState: its 32-bit fields are read in place");
static_assert(offsetof(TGwbtState, link) == 0, "TGwbtState layout");
static_assert(offsetof(TGwbtState, link) + offsetof(TQivLinkState, status) == 4, "TGwbtState layout");
static_assert(offsetof(TGwbtState, link) + offsetof(TQivLinkState, texts) == 16, "TGwbtState layout");
static_assert(offsetof(TGwbtState, navigation) == 56, "TGwbtState layout");
static_assert(std::is_trivially_copyable_v<TGwbtState>, "TGwbtState is a memory image");

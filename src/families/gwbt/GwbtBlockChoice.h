#pragma once

#include <cstdint>

#include "families/gwbt/GwOptions.h"
#include "families/gwbt/TGwbtSettingsBlock.h"

namespace TGwbt {

// The working block of a gateway's layout, as both settings pages bind it.
struct TBlockChoice
{
    TLayout layout;
    void* block;
    int size;
    TBtDevicesList* devices;
    // The layout's broker record; null for the RS-485 layout, which has none.
    TBrokerSettings* broker;
};

TBlockChoice ChooseBlock(bool ethernet, bool lte, TGwbtSettingsBlock::Rs* rsBlock,
                         TGwbtSettingsBlock::Ethernet* ethernetBlock, TGwbtSettingsBlock::Lte* lteBlock);

// Both pages move their block in exchanges of at most this many bytes.
constexpr uint32_t SettingsBytesPerExchange = 224;

} // namespace TGwbt

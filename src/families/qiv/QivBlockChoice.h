#pragma once

#include "families/qiv/TQivSettingsBlock.h"

namespace TQiv {

// The working block of a logger's variant and model, as its settings page
// binds it.
struct TBlockChoice
{
    void* block;
    int size;
    // The block's broker record: LTE and Wi-Fi only, else null.
    TBrokerSettings* broker;
};

TBlockChoice ChooseBlock(const char* deviceDescriptor, TQivSettingsBlock::Lite2* lite2,
                         TQivSettingsBlock::Lite3* lite3, TQivSettingsBlock::Rs2* rs2, TQivSettingsBlock::Rs3* rs3,
                         TQivSettingsBlock::Lte2* lte2, TQivSettingsBlock::Lte3* lte3, TQivSettingsBlock::Wifi2* wifi2,
                         TQivSettingsBlock::Wifi3* wifi3);

} // namespace TQiv

/*
 * Picks, out of eight candidate blocks, the one matching the connection variant and the CO2 option
 * of the descriptor's device type. The result joins the block's address, its size and its broker
 * record, which is null for the RS-485 and Lite blocks.
 */
#include "families/qiv/QivBlockChoice.h"

#include "families/qiv/QivDeviceType.h"

namespace TQiv {

namespace {

// The size comes from the pointer's own type, so address and size cannot disagree.
template <typename TBlock>
TBlockChoice Bare(TBlock* block)
{
    return {block, int(sizeof *block), nullptr};
}

template <typename TBlock>
TBlockChoice WithBroker(TBlock* block)
{
    return {block, int(sizeof *block), &block->broker};
}

} // namespace

TBlockChoice ChooseBlock(const char* deviceDescriptor, TQivSettingsBlock::Lite2* lite2,
                         TQivSettingsBlock::Lite3* lite3, TQivSettingsBlock::Rs2* rs2, TQivSettingsBlock::Rs3* rs3,
                         TQivSettingsBlock::Lte2* lte2, TQivSettingsBlock::Lte3* lte3, TQivSettingsBlock::Wifi2* wifi2,
                         TQivSettingsBlock::Wifi3* wifi3)
{
    const uint16_t type = DeviceTypeOf(deviceDescriptor);
    const bool co2 = IsQivCo2Model(type);
    switch (QivVariant(type)) {
    case TQivVariant::Lte:
        return co2 ? WithBroker(lte3) : WithBroker(lte2);
    case TQivVariant::Wifi:
        return co2 ? WithBroker(wifi3) : WithBroker(wifi2);
    case TQivVariant::Rs485:
        return co2 ? Bare(rs3) : Bare(rs2);
    case TQivVariant::None:
        break;
    }
    // The None variant leaves the switch and gets a Lite block, lite3 for a CO2 model.
    return co2 ? Bare(lite3) : Bare(lite2);
}

} // namespace TQiv

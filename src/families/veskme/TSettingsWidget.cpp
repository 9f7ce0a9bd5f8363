/*
 * Binds the transmitter's settings page to the block of the connected variant. The device
 * descriptor decides three things separately: the block the base class transfers, its size and the
 * tree that edits it.
 */
#include "families/veskme/TSettingsWidget.h"

#include "families/veskme/IsVeskEthernet.h"
#include "families/veskme/TVeskESettingsTree.h"
#include "families/veskme/TVeskRsSettingsTree.h"

namespace TVeskme {

// Evaluated in the base class initializer, before the constructor body could make the choice.
static void* VariantBlock(const char* deviceDescriptor, TVeskSettingsBlock::Rs* rsBlock,
                          TVeskSettingsBlock::Ethernet* ethernetBlock)
{
    if (IsVeskEthernet(deviceDescriptor))
        return ethernetBlock;
    return rsBlock;
}

// Must choose by the same test as VariantBlock: a size of 48 with the 24-byte RS-485 block would
// run past its end.
static int VariantSize(const char* deviceDescriptor)
{
    return IsVeskEthernet(deviceDescriptor) ? int(sizeof(TVeskSettingsBlock::Ethernet))
                                            : int(sizeof(TVeskSettingsBlock::Rs));
}

// The blocks are small enough to travel whole, so the request keeps its
// default of one exchange per transfer.
TSettingsWidget::TSettingsWidget(ModbusClientBase* client, const char* deviceDescriptor,
                                 TVeskSettingsBlock::Rs* rsBlock, TVeskSettingsBlock::Ethernet* ethernetBlock,
                                 QWidget* parent)
    : TSettingsWidgetBase(client, VariantBlock(deviceDescriptor, rsBlock, ethernetBlock),
                          VariantSize(deviceDescriptor), parent)
{
    if (IsVeskEthernet(deviceDescriptor))
        SetSettingsWidget(new TVeskESettingsTree(ethernetBlock, this));
    else
        SetSettingsWidget(new TVeskRsSettingsTree(rsBlock, this));
}

} // namespace TVeskme

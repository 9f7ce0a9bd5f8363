/*
 * Builds the settings page for the gateway's layout: the base class transfers the chosen block,
 * and a tree made for the same layout edits it.
 */
#include "families/gwbt/TSettingsWidget.h"

#include <algorithm>

#include "families/gwbt/GwbtBlockChoice.h"
#include "families/gwbt/TGwbtESettingsTree.h"
#include "families/gwbt/TGwbtLteSettingsTree.h"
#include "families/gwbt/TGwbtRsSettingsTree.h"

namespace TGwbt {

TSettingsWidget::TSettingsWidget(ModbusClientBase* client, bool ethernet, bool cloudFlag, bool lte,
                                 TGwbtSettingsBlock::Rs* rsBlock, TGwbtSettingsBlock::Ethernet* ethernetBlock,
                                 TGwbtSettingsBlock::Lte* lteBlock, QWidget* parent)
    : TSettingsWidgetBase(client, ChooseBlock(ethernet, lte, rsBlock, ethernetBlock, lteBlock).block,
                          ChooseBlock(ethernet, lte, rsBlock, ethernetBlock, lteBlock).size, parent)
{
    // LayoutOf takes the same flags as ChooseBlock above; the two must agree, or the tree would
    // edit a block other than the one transferred.
    switch (LayoutOf(ethernet, lte)) {
    case TLayout::Lte:
        SetSettingsWidget(new TGwbtLteSettingsTree(cloudFlag, lteBlock, this));
        break;
    case TLayout::Ethernet:
        SetSettingsWidget(new TGwbtESettingsTree(cloudFlag, ethernetBlock, this));
        break;
    case TLayout::Rs:
        SetSettingsWidget(new TGwbtRsSettingsTree(rsBlock, this));
        break;
    }
    // Caps one exchange at SettingsBytesPerExchange, or at the block's own size if that is
    // smaller.
    request->bytesPerRequest = std::min<uint32_t>(uint32_t(settingsSize), SettingsBytesPerExchange);
}

} // namespace TGwbt

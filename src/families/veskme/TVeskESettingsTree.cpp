/*
 * Shows two editor groups, the Modbus RTU line and the network interface, over the caller's
 * Ethernet block. Both groups are handed pointers into that block, so it must outlive the tree.
 */
#include "families/veskme/TVeskESettingsTree.h"

#include "settings/TGlobalSettingsDelegate.h"
#include "settings/items/TMbrtuSettingsItem.h"
#include "settings/items/TMbtcpipSettingsItem.h"

namespace TVeskme {

TVeskESettingsTree::TVeskESettingsTree(TVeskSettingsBlock::Ethernet* block, QWidget* parent)
    : TSettingsTreewidget(parent), block(block)
{
    auto* mbrtu = new TMbrtuSettingsItem(&block->mbrtu, true, this);
    auto* mbtcpip = new TMbtcpipSettingsItem(&block->mbtcpip, this);
    auto* delegate = new TGlobalSettingsDelegate(this);
    delegate->AddItemsGroup(mbrtu);
    delegate->AddItemsGroup(mbtcpip);
    setItemDelegate(delegate);
    groups.append(mbrtu);
    groups.append(mbtcpip);
}

} // namespace TVeskme

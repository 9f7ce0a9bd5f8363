/*
 * Shows a single editor group for the Modbus RTU line, working on a pointer into the caller's
 * RS-485 block, which must outlive the tree.
 */
#include "families/veskme/TVeskRsSettingsTree.h"

#include "settings/TGlobalSettingsDelegate.h"
#include "settings/items/TMbrtuSettingsItem.h"

namespace TVeskme {

TVeskRsSettingsTree::TVeskRsSettingsTree(TVeskSettingsBlock::Rs* block, QWidget* parent)
    : TSettingsTreewidget(parent), block(block)
{
    auto* mbrtu = new TMbrtuSettingsItem(&block->mbrtu, true, this);
    auto* delegate = new TGlobalSettingsDelegate(this);
    delegate->AddItemsGroup(mbrtu);
    setItemDelegate(delegate);
    groups.append(mbrtu);
}

} // namespace TVeskme

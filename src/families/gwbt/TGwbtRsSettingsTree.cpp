/*
 * Builds the RS-485 settings view from two item groups, the line and the sensor timeout, both
 * working directly on the caller's block.
 */
#include "families/gwbt/TGwbtRsSettingsTree.h"

#include "settings/TGlobalSettingsDelegate.h"
#include "settings/items/TBtsettingsaddonItem.h"
#include "settings/items/TMbrtuSettingsItem.h"

namespace TGwbt {

TGwbtRsSettingsTree::TGwbtRsSettingsTree(TGwbtSettingsBlock::Rs* block, QWidget* parent)
    : TSettingsTreewidget(parent), block(block)
{
    auto* delegate = new TGlobalSettingsDelegate(this);
    const QList<TSettingsItemsGroup*> list{
        new TMbrtuSettingsItem(&block->mbrtu, true, this),
        new TBtsettingsaddonItem(&block->devices, this),
    };
    // The same order is kept in the delegate and in `groups`.
    for (TSettingsItemsGroup* group : list) {
        delegate->AddItemsGroup(group);
        groups.append(group);
    }
    setItemDelegate(delegate);
}

} // namespace TGwbt

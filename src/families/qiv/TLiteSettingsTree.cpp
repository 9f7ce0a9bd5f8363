/*
 * Builds the settings view of a logger without an interface by binding its item groups to records
 * inside the caller's block, which must therefore outlive the tree.
 */
#include "families/qiv/TLiteSettingsTree.h"

#include "settings/TGlobalSettingsDelegate.h"
#include "settings/items/TQivStoreSettingsItem.h"
#include "settings/items/TQivViolationSettingsItem.h"

namespace TQiv {

TLiteSettingsTree::TLiteSettingsTree(TQivSettingsBlock::Lite2* twoChannels, TQivSettingsBlock::Lite3* threeChannels,
                                     bool co2Model, bool sensorOption, bool alarmModel, QWidget* parent)
    : TSettingsTreewidget(parent)
{
    // Both blocks start with this record, but they are separate objects, so the model flag decides
    // which one gets edited.
    TStoreSettings* store = co2Model ? &threeChannels->store : &twoChannels->store;
    auto* delegate = new TGlobalSettingsDelegate(this);
    auto* storeItem = new TQivStoreSettingsItem(store, co2Model, sensorOption, alarmModel, this);
    delegate->AddItemsGroup(storeItem);
    groups.append(storeItem);
    if (alarmModel) {
        // The alarm group registers its channel groups with the delegate.
        groups.append(new TQivViolationSettingsItem(twoChannels->violation, threeChannels->violation, co2Model,
                                                    this, delegate));
    }
    // The view does not take ownership of its delegate; the parent passed at construction does.
    setItemDelegate(delegate);
}

} // namespace TQiv

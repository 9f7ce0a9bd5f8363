/*
 * Builds the settings view of an RS-485 logger, adding the general settings, then the thresholds
 * on the alarm model, then the Modbus line. Each group edits the caller's block in place, so the
 * block must outlive the tree.
 */
#include "families/qiv/TRsSettingsTree.h"

#include "settings/TGlobalSettingsDelegate.h"
#include "settings/items/TMbrtuSettingsItem.h"
#include "settings/items/TQivStoreSettingsItem.h"
#include "settings/items/TQivViolationSettingsItem.h"

namespace TQiv {

TRsSettingsTree::TRsSettingsTree(TQivSettingsBlock::Rs2* twoChannels, TQivSettingsBlock::Rs3* threeChannels,
                                 bool co2Model, bool sensorOption, bool alarmModel, QWidget* parent)
    : TSettingsTreewidget(parent)
{
    TStoreSettings* store = co2Model ? &threeChannels->store : &twoChannels->store;
    // The flag must be the one used for the store: this record lies at offset 184 with two
    // channels and at 200 with three.
    TMbrtuSettings* mbrtu = co2Model ? &threeChannels->mbrtu : &twoChannels->mbrtu;
    auto* delegate = new TGlobalSettingsDelegate(this);
    auto* storeItem = new TQivStoreSettingsItem(store, co2Model, sensorOption, alarmModel, this);
    delegate->AddItemsGroup(storeItem);
    groups.append(storeItem);
    if (alarmModel) {
        // The alarm group registers its channel groups with the delegate.
        groups.append(new TQivViolationSettingsItem(twoChannels->violation, threeChannels->violation, co2Model,
                                                    this, delegate));
    }
    // The logger answers on its line as a slave.
    auto* mbrtuItem = new TMbrtuSettingsItem(mbrtu, true, this);
    // Unlike the alarm group, this one does not register itself, so it is handed to the delegate
    // here.
    delegate->AddItemsGroup(mbrtuItem);
    groups.append(mbrtuItem);
    setItemDelegate(delegate);
}

} // namespace TQiv

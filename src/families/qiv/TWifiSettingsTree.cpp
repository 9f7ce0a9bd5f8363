/*
 * Builds the settings tree of a Wi-Fi logger: five editor groups over records that live inside the
 * caller's settings block. The constructor chooses the block once from the CO2 flag and copies no
 * settings itself, so the block has to outlive the tree.
 */
#include "families/qiv/TWifiSettingsTree.h"

#include "settings/TGlobalSettingsDelegate.h"
#include "settings/items/TBrokerSettingsItem.h"
#include "settings/items/TNtpSettingsItem.h"
#include "settings/items/TQivStoreSettingsItem.h"
#include "settings/items/TQivViolationSettingsItem.h"
#include "settings/items/TWifiSettingsItem.h"

namespace TQiv {

TWifiSettingsTree::TWifiSettingsTree(TQivSettingsBlock::Wifi2* twoChannels, TQivSettingsBlock::Wifi3* threeChannels,
                                     bool co2Model, bool sensorOption, bool cloudModel, QWidget* parent)
    : TSettingsTreewidget(parent)
{
    // All five picks must test the same flag, or the page would edit a mix of both blocks.
    TStoreSettings* store = co2Model ? &threeChannels->store : &twoChannels->store;
    TWifiSettings* wifi = co2Model ? &threeChannels->wifi : &twoChannels->wifi;
    TBrokerSettings* broker = co2Model ? &threeChannels->broker : &twoChannels->broker;
    TMqttPublishSettings* publish = co2Model ? &threeChannels->publish : &twoChannels->publish;
    TNtpSettings* ntp = co2Model ? &threeChannels->ntp : &twoChannels->ntp;

    auto* delegate = new TGlobalSettingsDelegate(this);
    // Networked loggers always sound their alarms.
    auto* storeItem = new TQivStoreSettingsItem(store, co2Model, sensorOption, true, this);
    delegate->AddItemsGroup(storeItem);
    groups.append(storeItem);
    // This group takes the violation records of both blocks, so both block pointers must be valid
    // on either model. It receives the delegate instead of being added to it here, so the delegate
    // has to exist first.
    groups.append(new TQivViolationSettingsItem(twoChannels->violation, threeChannels->violation, co2Model, this,
                                                delegate));
    auto* wifiItem = new TWifiSettingsItem(wifi, this);
    delegate->AddItemsGroup(wifiItem);
    groups.append(wifiItem);
    auto* brokerItem = new TBrokerSettingsItem(false, cloudModel, broker, publish, this);
    delegate->AddItemsGroup(brokerItem);
    groups.append(brokerItem);
    auto* ntpItem = new TNtpSettingsItem(ntp, this);
    delegate->AddItemsGroup(ntpItem);
    groups.append(ntpItem);
    setItemDelegate(delegate);
}

} // namespace TQiv

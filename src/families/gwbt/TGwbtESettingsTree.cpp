/*
 * Builds the Ethernet settings view by giving one item group to each editable part of the block;
 * the groups point into the block, so it must outlive the tree.
 */
#include "families/gwbt/TGwbtESettingsTree.h"

#include "settings/TGlobalSettingsDelegate.h"
#include "settings/items/TBrokerSettingsItem.h"
#include "settings/items/TBtsettingsaddonItem.h"
#include "settings/items/TMbrtuSettingsItem.h"
#include "settings/items/TMbtcpipSettingsItem.h"
#include "settings/items/TNtpSettingsItem.h"

namespace TGwbt {

TGwbtESettingsTree::TGwbtESettingsTree(bool cloudFlag, TGwbtSettingsBlock::Ethernet* block, QWidget* parent)
    : TSettingsTreewidget(parent), block(block)
{
    // The tree is the delegate's parent because setItemDelegate does not take ownership.
    auto* delegate = new TGlobalSettingsDelegate(this);
    const QList<TSettingsItemsGroup*> list{
        new TMbrtuSettingsItem(&block->mbrtu, true, this),
        new TMbtcpipSettingsItem(&block->mbtcpip, this),
        new TBrokerSettingsItem(true, cloudFlag, &block->broker, &block->mqttTopic, this),
        new TNtpSettingsItem(&block->ntp, this),
        new TBtsettingsaddonItem(&block->devices, this),
    };
    // Each group is entered twice, with the delegate and in `groups`; a group added to the list
    // above gets both.
    for (TSettingsItemsGroup* group : list) {
        delegate->AddItemsGroup(group);
        groups.append(group);
    }
    setItemDelegate(delegate);
}

} // namespace TGwbt

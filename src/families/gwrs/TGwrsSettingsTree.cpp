/*
 * Lays four item groups over the records of one settings block. Each group is given the address of
 * its record, so the block must outlive the tree; the broker group takes two, the broker and the
 * publication topic. Every group is entered both with the delegate and in the base's list.
 */
#include "families/gwrs/TGwrsSettingsTree.h"

#include "families/gwrs/TGwrsSettingsBlock.h"
#include "settings/TGlobalSettingsDelegate.h"
#include "settings/items/TBrokerSettingsItem.h"
#include "settings/items/TMbrtuSettingsItem.h"
#include "settings/items/TMbtcpipSettingsItem.h"
#include "settings/items/TNtpSettingsItem.h"

namespace TGwrs {

TGwrsSettingsTree::TGwrsSettingsTree(bool cloudFlag, TGwrsSettingsBlock* block, QWidget* parent)
    : TSettingsTreewidget(parent), block(block)
{
    // The gateway polls its slaves on this line: the polling form.
    mbrtuItem = new TMbrtuSettingsItem(&block->mbrtu, false, this);
    mbtcpipItem = new TMbtcpipSettingsItem(&block->mbtcpip, this);
    brokerItem = new TBrokerSettingsItem(true, cloudFlag, &block->broker, &block->mqttTopic, this);
    ntpItem = new TNtpSettingsItem(&block->ntp, this);

    // A Qt view does not own its delegate; the tree is passed as parent so that it deletes it.
    auto* delegate = new TGlobalSettingsDelegate(this);
    // The casts give the list a single element type; four different pointer types would not deduce
    // one.
    for (TSettingsItemsGroup* group : {static_cast<TSettingsItemsGroup*>(mbrtuItem),
                                       static_cast<TSettingsItemsGroup*>(mbtcpipItem),
                                       static_cast<TSettingsItemsGroup*>(brokerItem),
                                       static_cast<TSettingsItemsGroup*>(ntpItem)}) {
        delegate->AddItemsGroup(group);
        groups.append(group);
    }
    setItemDelegate(delegate);
}

TGwrsSettingsTree::~TGwrsSettingsTree() = default;

} // namespace TGwrs

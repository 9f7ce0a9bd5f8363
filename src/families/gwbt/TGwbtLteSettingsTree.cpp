/*
 * Builds the LTE settings view as item groups that edit the caller's block in place, with no line
 * or network group because the LTE layout has no such records.
 */
#include "families/gwbt/TGwbtLteSettingsTree.h"

#include "settings/TGlobalSettingsDelegate.h"
#include "settings/items/TBrokerSettingsItem.h"
#include "settings/items/TBtsettingsaddonItem.h"
#include "settings/items/TNtpSettingsItem.h"

namespace TGwbt {

TGwbtLteSettingsTree::TGwbtLteSettingsTree(bool cloudFlag, TGwbtSettingsBlock::Lte* block, QWidget* parent)
    : TSettingsTreewidget(parent), block(block)
{
    auto* delegate = new TGlobalSettingsDelegate(this);
    // A braced list is evaluated left to right, so the groups are constructed in the order written
    // here.
    const QList<TSettingsItemsGroup*> list{
        new TBrokerSettingsItem(true, cloudFlag, &block->broker, &block->mqttTopic, this),
        new TNtpSettingsItem(&block->ntp, this),
        new TBtsettingsaddonItem(&block->devices, this),
    };
    for (TSettingsItemsGroup* group : list) {
        delegate->AddItemsGroup(group);
        groups.append(group);
    }
    setItemDelegate(delegate);
}

} // namespace TGwbt

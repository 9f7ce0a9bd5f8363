/*
 * Builds the branch for one request specification, the add-on group first and the requests below
 * it, and passes each refresh down to them. The sub-groups receive pointers into the specification
 * and the add-on, so both records must outlive this group.
 */
#include "settings/items/TOnespecItem.h"

#include "settings/TGlobalSettingsDelegate.h"
#include "settings/items/TRequestItem.h"
#include "settings/items/TSpecmqttaddonItem.h"
#include "settings/records/TSpecMqttAddon.h"
#include "settings/records/TSpecification.h"

#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

TOnespecItem::TOnespecItem(TSpecification* spec, TSpecMqttAddon* addon, const QString& title, QTreeWidget* tree,
                           TGlobalSettingsDelegate* delegate)
    : TSettingsItemsGroup(new QTreeWidgetItem(tree, QStringList{title, QString()}), tree), spec(spec),
      addon(addon), addonItem(nullptr), delegate(delegate)
{
    addonItem = new TSpecmqttaddonItem(spec->deviceName, addon, node, tree);
    // Without a delegate the sub-groups are still built and refreshed, but not registered for
    // editing.
    if (delegate)
        delegate->AddItemsGroup(addonItem);
    for (int i = 0; i < TSpecification::RequestCount; ++i) {
        auto* request = new TRequestItem(&spec->requests[i], tr("Настройки запроса №%1").arg(i), node, tree);
        requestItems.append(request);
        if (delegate)
            delegate->AddItemsGroup(request);
    }
}

void TOnespecItem::UpdateView()
{
    SetState(true, true, QIcon(QString()), QString());
    node->setExpanded(true);
    // Sub-groups are refreshed from here, so updating this group updates the whole branch.
    addonItem->UpdateView();
    for (TRequestItem* request : requestItems)
        request->UpdateView();
}

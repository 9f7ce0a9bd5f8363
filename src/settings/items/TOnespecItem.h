#pragma once

#include <QList>

#include "settings/TSettingsItemsGroup.h"

class QTreeWidget;
class TGlobalSettingsDelegate;
class TRequestItem;
class TSpecmqttaddonItem;
struct TSpecification;
struct TSpecMqttAddon;

// One whole request specification of the RS-485 gateway: its name and MQTT
// add-on, then its five requests, each a group of its own under this one.
// The sub-groups are registered with the tree's delegate here; the caller
// keeps this group where its tree's Refresh reaches it.
class TOnespecItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    TOnespecItem(TSpecification* spec, TSpecMqttAddon* addon, const QString& title, QTreeWidget* tree,
                 TGlobalSettingsDelegate* delegate);

    void UpdateView() override;

    // Its five request groups, in request order.
    const QList<TRequestItem*>& RequestItems() const { return requestItems; }

private:
    TSpecification* spec;
    TSpecMqttAddon* addon;
    QList<TRequestItem*> requestItems;
    TSpecmqttaddonItem* addonItem;
    TGlobalSettingsDelegate* delegate;
};

#pragma once

#include "settings/TSettingsItemsGroup.h"

class QTreeWidget;
class QTreeWidgetItem;
struct TSpecMqttAddon;

// The name of a request specification and how its answers are published:
// the topic suffix and the payload template.
class TSpecmqttaddonItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    // `deviceName` is the specification's name field, DeviceNameWidth bytes.
    TSpecmqttaddonItem(char* deviceName, TSpecMqttAddon* addon, QTreeWidgetItem* parentItem, QTreeWidget* tree);

    void UpdateView() override;
    QWidget* CreateEditor(QWidget* parent, const QModelIndex& index) const override;
    bool SetEditorData(QWidget* editor, const QModelIndex& index) const override;
    bool SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    enum Row { DeviceNameRow = 0, TopicSuffixRow, PayloadRow, RowCount };

    static const int DeviceNameWidth;

private:
    QTreeWidgetItem* parentItem;
    char* deviceName;
    TSpecMqttAddon* addon;
    QTreeWidgetItem* rows[RowCount];
};

#pragma once

#include "settings/TSettingsItemsGroup.h"

#include <cstdint>

class QTreeWidget;
class QTreeWidgetItem;
struct TBtDevicesList;

// The Bluetooth gateway's extra setting: how many minutes a sensor may stay
// silent. It edits the timeout word that follows the device list in the
// gateway's settings block.
class TBtsettingsaddonItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    TBtsettingsaddonItem(uint32_t* silenceTimeout, QTreeWidget* tree);
    // Edits the timeout word of the gateway's device list.
    TBtsettingsaddonItem(TBtDevicesList* deviceList, QTreeWidget* tree);

    void UpdateView() override;
    QWidget* CreateEditor(QWidget* parent, const QModelIndex& index) const override;
    bool SetEditorData(QWidget* editor, const QModelIndex& index) const override;
    bool SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    enum Row { SilenceTimeoutRow = 0, RowCount };

private:
    uint32_t* silenceTimeout;
    QTreeWidgetItem* rows[RowCount];
};

#pragma once

#include "settings/TSettingsItemsGroup.h"

#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;
struct TMbrtuSettings;

// The instrument's Modbus RTU line: slave address, speed, parity, stop bits
// and response time. In slave mode the instrument answers on the line; in
// polling mode it polls slaves itself, so the last row is its answer timeout.
class TMbrtuSettingsItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    TMbrtuSettingsItem(TMbrtuSettings* record, bool slaveMode, QTreeWidget* tree);

    void UpdateView() override;
    QWidget* CreateEditor(QWidget* parent, const QModelIndex& index) const override;
    bool SetEditorData(QWidget* editor, const QModelIndex& index) const override;
    bool SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Row of each field among the group's children.
    enum Row { AddressRow = 0, BaudRow, ParityRow, StopBitsRow, ResponseTimeRow, RowCount };

private:
    TMbrtuSettings* record;
    bool slaveMode;
    QStringList baudRates;
    QStringList parities;
    QStringList stopBits;
    QTreeWidgetItem* rows[RowCount];
};

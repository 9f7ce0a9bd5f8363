#pragma once

#include "settings/TSettingsItemsGroup.h"

#include <QStringList>

#include <cstdint>

class QTreeWidget;
class QTreeWidgetItem;

// One Bluetooth sensor of the gateway's monitor: its readings, identity and
// state from its 20-register record of the sensor table. Read-only.
class TBtDevicesdataItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    static constexpr int RecordRegisters = 20;
    static constexpr int RecordBytes = 2 * RecordRegisters;
    static constexpr int ChannelCount = 8;

    // `data` is this sensor's record inside the table starting at
    // `sensorTable`; register k of the table lies at bytes 2k..2k+1 as a
    // native 16-bit value.
    TBtDevicesdataItem(const uint8_t* data, const QStringList* deviceNames, const uint8_t* sensorTable,
                       QTreeWidgetItem* parentNode, QTreeWidget* tree);

    void SetTitle(const QString& title);
    void UpdateView() override;

    QTreeWidgetItem* Node() const { return node; }

private:
    static QString ChannelLabel(int k);
    uint16_t Register(int r) const;
    uint32_t Register32(int r) const;
    QString RegisterAddress(int r) const;
    void ShowReading(int row, int sourceRegister);

    const uint8_t* data;
    const QStringList* deviceNames;
    const uint8_t* sensorTable;
    QStringList cloudStates;
    QTreeWidgetItem* readingsNode;
    QTreeWidgetItem* channelRows[ChannelCount];
    QTreeWidgetItem* infoNode;
    QTreeWidgetItem* macRow;
    QTreeWidgetItem* idRow;
    QTreeWidgetItem* typeRow;
    QTreeWidgetItem* serialRow;
    QTreeWidgetItem* stateNode;
    QTreeWidgetItem* batteryRow;
    QTreeWidgetItem* signalRow;
    QTreeWidgetItem* updateTimeRow;
    QTreeWidgetItem* periodRow;
    QTreeWidgetItem* silenceRow;
    QTreeWidgetItem* cloudStateRow;
};

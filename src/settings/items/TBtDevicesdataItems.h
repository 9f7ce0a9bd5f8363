#pragma once

#include "settings/TSettingsItemsGroup.h"

#include <QList>
#include <QStringList>

#include <cstdint>

class QTreeWidget;
class TBtDevicesdataItem;
struct TBtDevicesList;

// "Мониторинг данных": the readings of every sensor of the Bluetooth
// gateway's device list that has an address, one sub-group per list row.
class TBtDevicesdataItems : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    // `sensorTable` holds 30 records of 40 bytes, one per list row.
    TBtDevicesdataItems(const TBtDevicesList* devices, const uint8_t* sensorTable, const QStringList* deviceNames,
                        QTreeWidget* tree);

    void UpdateView() override;

    const QList<TBtDevicesdataItem*>& Items() const { return items; }

private:
    const TBtDevicesList* devices;
    const uint8_t* sensorTable;
    const QStringList* deviceNames;
    QList<TBtDevicesdataItem*> items;
};

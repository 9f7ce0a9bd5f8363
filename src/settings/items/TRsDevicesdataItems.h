#pragma once

#include <QList>
#include <QStringList>

#include <cstdint>

#include "settings/TSettingsItemsGroup.h"

class QTreeWidget;
class TDevicesdataItem;
struct TRsDevice;

// "Мониторинг данных": the RS-485 gateway's monitor image, one subtree per
// slave of the device list in the working settings block. Read-only.
class TRsDevicesdataItems : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    static constexpr int ImageSize = 3840; // input registers 0..1919

    TRsDevicesdataItems(TRsDevice* devices, uint8_t* monitorData, bool cloudFlag, QStringList* deviceNames,
                        QTreeWidget* tree);

    void UpdateView() override;
    // Drops every slave's rows; the next refresh builds them again from the
    // block as it is then.
    void ClearRequestItems();

    const QList<TDevicesdataItem*>& DeviceItems() const { return deviceItems; }

private:
    TRsDevice* devices;
    uint8_t* monitorData;
    QList<TDevicesdataItem*> deviceItems;
};

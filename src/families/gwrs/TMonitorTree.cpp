/*
 * Sets up a tree of two groups: one shows the gateway's identity from the device descriptor, the
 * other combines the device list with the raw monitor buffer. The buffer belongs to the caller,
 * who refills it and then calls Refresh.
 */
#include "families/gwrs/TMonitorTree.h"

#include "settings/TDevInfo.h"
#include "settings/items/TDevInfoItem.h"
#include "settings/items/TRsDevicesdataItems.h"

namespace TGwrs {

TMonitorTree::TMonitorTree(const char* deviceDescriptor, bool cloudFlag, TRsDevice* devices, uint8_t* monitorData,
                           QStringList* deviceNames, QWidget* parent)
    : TSettingsTreewidget(parent)
{
    devInfoItem = new TDevInfoItem(reinterpret_cast<const TDevInfo*>(deviceDescriptor), this);
    devicesDataItems = new TRsDevicesdataItems(devices, monitorData, cloudFlag, deviceNames, this);
    groups.append(devInfoItem);
    groups.append(devicesDataItems);

    // The count comes before the widths, since a width set for a column that does not exist is
    // lost.
    setColumnCount(4);
    setColumnWidth(0, 430);
    setColumnWidth(1, 170);
    setColumnWidth(2, 120);
    setColumnWidth(3, 100);
    setHeaderLabels({tr("Параметр"), tr("Значение"), tr("Тип данных"),
                     tr("Адрес Input-регистра")});
}

TMonitorTree::~TMonitorTree() = default;

void TMonitorTree::ClearRequestItems()
{
    devicesDataItems->ClearRequestItems();
}

} // namespace TGwrs

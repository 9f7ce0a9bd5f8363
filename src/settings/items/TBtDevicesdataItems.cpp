/*
 * Builds one sensor group per row of the device list and refreshes those whose list row has an
 * address. List row, table record and item share one index, so record 2 starts at byte 80. The
 * list supplies address and name, while the sensor table supplies the readings.
 */
#include "settings/items/TBtDevicesdataItems.h"

#include "settings/Cp1251.h"
#include "settings/items/GroupRows.h"
#include "settings/items/TBtDevicesdataItem.h"
#include "settings/records/TBtDevicesList.h"

#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

TBtDevicesdataItems::TBtDevicesdataItems(const TBtDevicesList* devices, const uint8_t* sensorTable,
                                         const QStringList* deviceNames, QTreeWidget* tree)
    : TSettingsItemsGroup(NewTopLevelTitleRow(tree, tr("Мониторинг данных")), tree)
    , devices(devices)
    , sensorTable(sensorTable)
    , deviceNames(deviceNames)
{
    for (int i = 0; i < TBtDevicesList::Count; ++i)
        items.append(new TBtDevicesdataItem(sensorTable + TBtDevicesdataItem::RecordBytes * i, deviceNames,
                                            sensorTable, node, tree));
    // Shown from the first refresh on.
    node->setHidden(true);
}

void TBtDevicesdataItems::UpdateView()
{
    node->setHidden(false);
    node->setExpanded(true);
    SetState(true, false, QIcon(QString()), QString());

    const QStringList names = deviceNames ? *deviceNames : QStringList();
    for (int i = 0; i < TBtDevicesList::Count; ++i) {
        const TBtDevice& device = devices->devices[i];
        TBtDevicesdataItem* item = items.at(i);
        // A zero address marks an unused list row; its group is hidden and not refreshed.
        if (MacToUint64(device.mac) == 0) {
            item->Node()->setHidden(true);
            continue;
        }
        item->Node()->setHidden(false);

        QString name = Cp1251FieldToString(device.name);
        const int comma = name.indexOf(QLatin1Char(','));
        // Drops the model code after the comma, so "Name,8" is looked up as "Name". A name not
        // found takes the title at position 0.
        if (comma >= 0)
            name.truncate(comma);
        const int found = names.indexOf(name);
        item->SetTitle(names.value(found < 0 ? 0 : found) + tr(" (прибор №%1)").arg(i));
        item->UpdateView();
    }
}

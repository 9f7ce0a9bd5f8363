/*
 * Keeps one monitoring subtree per slot of the slave device list and passes refresh and clear
 * calls on to them. The branch starts hidden and appears with the first UpdateView.
 */
#include "settings/items/TRsDevicesdataItems.h"

#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "settings/items/GroupRows.h"
#include "settings/items/TDevicesdataItem.h"
#include "settings/records/TRsDevice.h"

TRsDevicesdataItems::TRsDevicesdataItems(TRsDevice* devices, uint8_t* monitorData, bool cloudFlag,
                                         QStringList* deviceNames, QTreeWidget* tree)
    : TSettingsItemsGroup(NewTopLevelTitleRow(tree, tr("Мониторинг данных")), tree)
    , devices(devices)
    , monitorData(monitorData)
{
    // Every child gets the start of the device array and of the monitor image together with its
    // index i. Both pointers are shared, not copied, so the buffers must outlive the children.
    for (unsigned i = 0; i < unsigned(TRsDevice::ListSize); ++i)
        deviceItems.append(new TDevicesdataItem(i, devices, monitorData, cloudFlag, deviceNames, node, tree));
    // Hidden until there is something to show.
    node->setHidden(true);
}

void TRsDevicesdataItems::UpdateView()
{
    node->setHidden(false);
    node->setExpanded(true);
    SetState(true, false, QIcon(), QString());
    for (TDevicesdataItem* device : deviceItems)
        device->UpdateView();
}

void TRsDevicesdataItems::ClearRequestItems()
{
    for (TDevicesdataItem* device : deviceItems)
        device->ClearRequestItems();
}

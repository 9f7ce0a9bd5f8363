/*
 * Builds the monitor's rows from the device descriptor and refreshes them from buffers that the
 * monitor page fills. The device type decides whether modem and navigation groups exist; identity
 * and sensors are present for every model. The tree keeps pointers to the version text and gateway
 * state, so Refresh shows whatever the last exchanges left there.
 */
#include "families/gwbt/TMonitorTree.h"

#include <QtWidgets/QTreeWidgetItem>

#include "families/gwbt/TGwbtState.h"
#include "settings/TDevInfo.h"
#include "settings/items/TBtDevicesdataItems.h"
#include "settings/items/TDevInfoItem.h"
#include "settings/items/TGnssstateItems.h"
#include "settings/items/TModemstateItems.h"

namespace TGwbt {

TMonitorTree::TMonitorTree(const char* deviceDescriptor, TBtDevicesList* devices, uint8_t* sensorTable,
                           const QString* versionText, TGwbtState* gatewayState, QStringList* deviceNames,
                           QWidget* parent)
    : TSettingsTreewidget(parent), versionText(versionText), gatewayState(gatewayState)
{
    // The descriptor is the connection's own identification record, a
    // whole TDevInfo where it lies, so it is read in place.
    auto* info = reinterpret_cast<const TDevInfo*>(deviceDescriptor);
    const uint16_t type = info->DeviceType;

    // Must come before the other groups: the version row is attached to top-level row 0, which has
    // to be the identity title.
    devInfoItem = new TDevInfoItem(info, this);
    // The identity group's title row is the tree's first.
    QTreeWidgetItem* identityNode = topLevelItem(0);

    // The first argument is bit 3 of the type as a number: 1 when the bit (value 8) is set,
    // otherwise 0.
    if (type & (TDevInfo::DEV_OPT_WIFI | TDevInfo::DEV_OPT_LTE))
        modemStateItems = new TModemstateItems((type >> 3) & 1, &gatewayState->link.status,
                                               gatewayState->link.texts, this);
    if (type & 0x0100)
        gnssStateItems = new TGnssstateItems(&gatewayState->navigation, this);
    devicesDataItems = new TBtDevicesdataItems(devices, sensorTable, deviceNames, this);

    versionItem = new QTreeWidgetItem(identityNode, {tr("Версия встроенного ПО BT-модуля"), tr("")});

    // Groups the model lacks stay null and must not enter the list; their getters return null as
    // well.
    groups.append(devInfoItem);
    if (modemStateItems)
        groups.append(modemStateItems);
    if (gnssStateItems)
        groups.append(gnssStateItems);
    groups.append(devicesDataItems);

    setColumnCount(4);
    setColumnWidth(0, 430);
    setColumnWidth(1, 150);
    setColumnWidth(2, 140);
    setColumnWidth(3, 100);
    setHeaderLabels({tr("Параметр"), tr("Значение"), tr("Тип данных"), tr("Адрес Input-регистра")});
}

// Matches by substring, so padding around a status word in the 8-byte version buffer does not
// matter. An empty text matches nothing and leaves the cell empty.
QString TMonitorTree::VersionShown(const QString& versionText)
{
    if (versionText.contains(QStringLiteral("TIMEOUT")))
        return tr("Модуль не отвечает");
    if (versionText.contains(QStringLiteral("WR.ERR")))
        return tr("Ошибка записи списка");
    if (versionText.contains(QStringLiteral("LST.ERR")))
        return tr("Cписок неверен");
    return versionText;
}

void TMonitorTree::Refresh()
{
    // The version row belongs to no entry in `groups`, so its text is set here.
    versionItem->setText(1, VersionShown(*versionText));
    TSettingsTreewidget::Refresh();
}

} // namespace TGwbt

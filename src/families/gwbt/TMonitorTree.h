#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>

#include "settings/TSettingsTreewidget.h"

class QTreeWidgetItem;
class TBtDevicesdataItems;
class TDevInfoItem;
class TGnssstateItems;
class TModemstateItems;
struct TBtDevicesList;
struct TGwbtState;

namespace TGwbt {

// The gateway's monitor view: identity with the Bluetooth module's version,
// modem and navigation state when the model has them, and its sensors.
class TMonitorTree : public TSettingsTreewidget
{
    Q_OBJECT

public:
    TMonitorTree(const char* deviceDescriptor, TBtDevicesList* devices, uint8_t* sensorTable,
                 const QString* versionText, TGwbtState* gatewayState, QStringList* deviceNames,
                 QWidget* parent);

    void Refresh() override;

    TModemstateItems* ModemStateItems() const { return modemStateItems; }
    TGnssstateItems* GnssStateItems() const { return gnssStateItems; }
    TBtDevicesdataItems* DevicesDataItems() const { return devicesDataItems; }
    QTreeWidgetItem* VersionItem() const { return versionItem; }

    // What the version row shows for the module's version text: the text
    // itself, or the message for a status word the module sends instead.
    static QString VersionShown(const QString& versionText);

private:
    TDevInfoItem* devInfoItem;
    TModemstateItems* modemStateItems = nullptr;
    TGnssstateItems* gnssStateItems = nullptr;
    TBtDevicesdataItems* devicesDataItems;
    QTreeWidgetItem* versionItem;
    const QString* versionText;
    TGwbtState* gatewayState;
};

} // namespace TGwbt

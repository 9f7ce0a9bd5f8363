#pragma once

#include <QStringList>

#include "settings/TSettingsItemsGroup.h"

class QTreeWidget;
class QTreeWidgetItem;
struct TQivLinkStatus;

// Read-only "modem state" group of a networked instrument's monitor tree:
// the link state on the group row (online or offline icon) and a row per
// stage of the connection (modem start-up, MQTT client, NTP and ICMP
// requests) plus the modem's identifiers. Rows that do not apply are hidden
// rather than left empty; every refresh recomputes them from the image.
class TModemstateItems : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    // `variant` non-zero: LTE modem (IMEI and ICCID rows), zero: Wi-Fi
    // module (MAC row). `status` points at offset 4 of the link-state image,
    // `text` at offset 16 (40 bytes of text fields). Neither is owned; both
    // must stay valid as long as the group.
    TModemstateItems(int variant, const TQivLinkStatus* status, const char* text, QTreeWidget* tree);

    void UpdateView() override;

private:
    bool lteVariant;
    const TQivLinkStatus* status;
    const char* lteText;
    const char* wifiText;
    QStringList stateTexts;
    QStringList linkTexts;
    QTreeWidgetItem* imeiRow;
    QTreeWidgetItem* iccidRow;
    QTreeWidgetItem* macRow;
    QTreeWidgetItem* modemRow;
    QTreeWidgetItem* modemErrorRow;
    QTreeWidgetItem* mqttRow;
    QTreeWidgetItem* mqttInitRow;
    QTreeWidgetItem* mqttPublishRow;
    QTreeWidgetItem* mqttErrorRow;
    QTreeWidgetItem* ntpRow;
    QTreeWidgetItem* icmpRow;
};

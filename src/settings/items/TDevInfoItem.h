#pragma once

#include <QString>

#include "settings/TSettingsItemsGroup.h"

struct TDevInfo;
class QTreeWidget;
class QTreeWidgetItem;

// Read-only "О приборе" group: model name, firmware version and serial
// number of the connected instrument, read from its identification record
// on every refresh.
class TDevInfoItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    TDevInfoItem(const TDevInfo* info, QTreeWidget* tree);

    void UpdateView() override;

    // Model name of a type word; only DeviceType is read.
    static QString DeviceName(const TDevInfo* info);

protected:
    const TDevInfo* info;
    QTreeWidgetItem* nameRow;
    QTreeWidgetItem* firmwareRow;
    QTreeWidgetItem* serialRow;
};

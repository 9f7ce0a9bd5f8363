#pragma once

#include <QStringList>

#include <cstdint>

#include "settings/TSettingsTreewidget.h"

class TDevInfoItem;
class TRsDevicesdataItems;
struct TRsDevice;

namespace TGwrs {

// The monitor's four-column tree: the gateway's identity and the results of
// every configured slave's requests.
class TMonitorTree : public TSettingsTreewidget
{
public:
    TMonitorTree(const char* deviceDescriptor, bool cloudFlag, TRsDevice* devices, uint8_t* monitorData,
                 QStringList* deviceNames, QWidget* parent);
    ~TMonitorTree() override;

    void ClearRequestItems();

    TDevInfoItem* DevInfoItem() const { return devInfoItem; }
    TRsDevicesdataItems* DevicesDataItems() const { return devicesDataItems; }

private:
    TDevInfoItem* devInfoItem;
    TRsDevicesdataItems* devicesDataItems;
};

} // namespace TGwrs

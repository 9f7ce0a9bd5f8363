#pragma once

#include <QtCore/QStringList>

#include "families/TMainWidgetBase.h"
#include "families/gwbt/TGwbtSettingsBlock.h"

namespace TGwbt {

class TBtMonitorWidget;
class TBtdeviceslistWidget;
class TSettingsWidget;

// View of a Bluetooth gateway: the monitor of its sensors, its settings and
// its sensor list. Both settings pages work on the block of the gateway's
// layout (RS-485, Ethernet or LTE) and go along with each other: what one
// reads, saves or resets is shown on both.
class TMainWidget : public TMainWidgetBase
{
    Q_OBJECT

public:
    TMainWidget(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent);
    ~TMainWidget() override;

    TBtMonitorWidget* MonitorWidget() const { return monitorWidget; }
    TSettingsWidget* SettingsWidget() const { return settingsWidget; }
    TBtdeviceslistWidget* DeviceslistWidget() const { return deviceslistWidget; }
    const QStringList& DeviceNames() const { return deviceNames; }

protected:
    void WriteFactoryValues() override;
    // The save asked for on close goes through the page whose tab is
    // current, so that it shows the outcome; the monitor tab saves through
    // the settings page.
    TSettingsWidgetBase* SavingPage() const override;

private:
    QStringList deviceNames;
    TBtMonitorWidget* monitorWidget;
    TSettingsWidget* settingsWidget;
    TBtdeviceslistWidget* deviceslistWidget;
    // Every layout exists side by side; the pages work on the one that
    // matches the gateway.
    TGwbtSettingsBlock::Rs rsBlock;
    TGwbtSettingsBlock::Ethernet ethernetBlock;
    TGwbtSettingsBlock::Lte lteBlock;
    TGwbtSettingsBlock::Rs savedRsBlock;
    TGwbtSettingsBlock::Ethernet savedEthernetBlock;
    TGwbtSettingsBlock::Lte savedLteBlock;
};

} // namespace TGwbt

#pragma once

#include <QStringList>

#include "families/TMainWidgetBase.h"
#include "families/gwrs/TGwrsSettingsBlock.h"
#include "families/gwrs/THeldRequests.h"

namespace TGwrs {

class TDeviceslistWidget;
class TRsMonitorWidget;
class TSettingsWidget;
class TSpecificationslistWidget;

// View of an RS-485 gateway: the monitor of its slaves' results, and the
// pages that edit its one settings block: its own settings, its device list
// and, unless it publishes to the cloud service, its request specifications.
// Every page reads and writes the whole block; a transfer on any of them
// refreshes, disables and enables them all.
class TMainWidget : public TMainWidgetBase
{
    Q_OBJECT

public:
    TMainWidget(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent);
    ~TMainWidget() override;

    TRsMonitorWidget* MonitorWidget() const { return monitorWidget; }
    TSettingsWidget* SettingsWidget() const { return settingsWidget; }
    TDeviceslistWidget* DeviceslistWidget() const { return deviceslistWidget; }
    // Null for a gateway with the cloud option.
    TSpecificationslistWidget* SpecificationsWidget() const { return specificationsWidget; }
    const QStringList& DeviceNames() const { return deviceNames; }

public slots:
    // After any page's successful read or write: the monitor's slave rows
    // were built from the block as it was, so they are dropped and rebuilt
    // at the next successful poll.
    void SettingsUpdate(void* psettingsdata, uint32_t settingssize);

protected:
    void WriteFactoryValues() override;
    // The requests of the specifications, as their page shows them; left
    // alone where the page is absent (the cloud option), since nothing
    // there shows or edits them. The page marks each request that the
    // gateway holds otherwise than shown, as learnt from what a read
    // brought, until a save has written it. The factory values and a save
    // that broke off leave nothing marked: the gateway was not asked what
    // it holds beside them.
    void FitTakenBlocks(const void* held) override;
    void HeldBlocksUnknown() override;
    // The page of the current tab saves; from the monitor tab, the settings
    // page.
    TSettingsWidgetBase* SavingPage() const override;

private:
    // Learns what the gateway holds from `held` (null: nothing known) and
    // has the specifications page mark it.
    void ShowHeld(const void* held);

    QStringList deviceNames;
    TRsMonitorWidget* monitorWidget;
    TSettingsWidget* settingsWidget;
    TDeviceslistWidget* deviceslistWidget;
    TSpecificationslistWidget* specificationsWidget = nullptr;
    TGwrsSettingsBlock settingsBlock{};
    TGwrsSettingsBlock savedSettingsBlock{};
    // The specifications page points into it.
    THeldRequests heldRequests;
};

} // namespace TGwrs

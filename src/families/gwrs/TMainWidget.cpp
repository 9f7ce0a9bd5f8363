/*
 * Joins the monitor and the settings pages in one view over a single working block, with a second
 * block for what was last read or saved. The constructor registers the block pair, builds the
 * pages on the working block and starts the first read. A page's SettingsUpdate signal makes the
 * monitor drop its rows. FitTakenBlocks corrects the working block's requests and has the
 * specifications page mark those held otherwise; without that page it does nothing.
 */
#include "families/gwrs/TMainWidget.h"

#include "families/IsGwCloud.h"
#include "families/gwrs/SetGwrsDefaults.h"
#include "families/gwrs/TDeviceslistWidget.h"
#include "families/gwrs/TRsMonitorWidget.h"
#include "families/gwrs/TSettingsWidget.h"
#include "families/gwrs/TSpecificationslistWidget.h"
#include "settings/records/FitRequestSpec.h"

namespace TGwrs {

TMainWidget::TMainWidget(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent)
    : TMainWidgetBase(client, parent)
{
    // Slave models by their type code minus 17.
    deviceNames = {
                   QStringLiteral("ВЕСК-M-RS"),
                   QStringLiteral("ЖОР-03-RS"),
                   QStringLiteral("Dalmor-Qiv-M-RHT"),
                   QStringLiteral("Dalmor-Qiv-M-RHTС"),
                   QStringLiteral("ФИМ01-RS-T"),
                   QStringLiteral("ФИМ01-RS-I"),
                   QStringLiteral("ФИМ01-RS-mV"),
                   QStringLiteral("ФИМ01-RS-V")};
    const bool cloud = IsGwCloud(deviceDescriptor);
    // Zeroed before any page can look at them.
    AddBlockPair(&settingsBlock, &savedSettingsBlock, int(sizeof settingsBlock));
    if (cloud)
        SetCloudBroker(&settingsBlock.broker);

    // The monitor gets the device list of the working block, not of the saved one.
    monitorWidget = new TRsMonitorWidget(client, deviceDescriptor, cloud, settingsBlock.devices, &deviceNames, this);
    settingsWidget = new TSettingsWidget(client, cloud, &settingsBlock, this);
    deviceslistWidget = new TDeviceslistWidget(client, cloud, &settingsBlock, &deviceNames, this);
    // With the cloud option the pointer stays null, so it is tested before the page is registered,
    // connected or given held requests.
    if (!cloud)
        specificationsWidget = new TSpecificationslistWidget(client, &settingsBlock, this);

    SetPagesShareBlock(true);
    AddMeasurementPage(monitorWidget, tr("Монитор"), QStringLiteral("monitor"));
    AddSettingsPage(settingsWidget, settingsWidget->Request(), tr("Настройки"), QStringLiteral("settings"));
    AddSettingsPage(deviceslistWidget, deviceslistWidget->Request(), tr("Список приборов"),
                    QStringLiteral("deviceslist"));
    if (specificationsWidget)
        AddSettingsPage(specificationsWidget, specificationsWidget->Request(), tr("Спецификации"),
                        QStringLiteral("deviceslist"));
    // The casts let three page classes share one list; its last entry is null with the cloud
    // option.
    for (TSettingsWidgetBase* page : {static_cast<TSettingsWidgetBase*>(settingsWidget),
                                      static_cast<TSettingsWidgetBase*>(deviceslistWidget),
                                      static_cast<TSettingsWidgetBase*>(specificationsWidget)}) {
        if (page)
            connect(page, &TSettingsWidgetBase::SettingsUpdate, this, &TMainWidget::SettingsUpdate,
                    Qt::QueuedConnection);
    }
    setMinimumWidth(900);
    setMinimumHeight(400);
    // Started last, when the pages are registered and their signals connected.
    StartFirstRead(settingsWidget);
}

// Members are destroyed before the base's destructor runs, so leaving the pages to Qt's deletion
// of children would be too late.
TMainWidget::~TMainWidget()
{
    // The pages point into the blocks below; they go while those exist.
    DeletePages();
}

void TMainWidget::SettingsUpdate(void*, uint32_t)
{
    monitorWidget->ClearRequestItems();
}

void TMainWidget::WriteFactoryValues()
{
    // The working block may carry unsaved edits, so the broker host to keep comes from the saved
    // block.
    SetGwrsDefaults(&settingsBlock, savedSettingsBlock);
}

void TMainWidget::FitTakenBlocks(const void* held)
{
    if (!specificationsWidget)
        return;
    for (TSpecification& spec : settingsBlock.specs)
        for (TModbusRequestSpec& request : spec.requests)
            FitRequestSpec(&request);
    // The held image must reach this call uncorrected: fitted requests would compare equal and
    // none would be marked.
    ShowHeld(held);
}

void TMainWidget::HeldBlocksUnknown()
{
    if (specificationsWidget)
        ShowHeld(nullptr);
}

// Callers first make sure that the specifications page exists; it is used here without a test.
void TMainWidget::ShowHeld(const void* held)
{
    // Learn comes first, because SetHeld hands out the pointers and nulls that the table gives at
    // that moment.
    heldRequests.Learn(held);
    specificationsWidget->SetHeld(heldRequests);
}

TSettingsWidgetBase* TMainWidget::SavingPage() const
{
    QWidget* current = currentWidget();
    if (current == deviceslistWidget)
        return deviceslistWidget;
    if (specificationsWidget && current == specificationsWidget)
        return specificationsWidget;
    return settingsWidget;
}

} // namespace TGwrs

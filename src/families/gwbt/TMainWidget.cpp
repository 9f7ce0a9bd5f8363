/*
 * Assembles the gateway's view: it owns the settings blocks and the model names, and builds three
 * pages that work on them through pointers. The device descriptor yields the model flags, and the
 * flags select the layout whose device list and broker are used. Blocks are registered and the
 * cloud broker is set before the pages exist; the first read starts once all pages are added.
 * Factory values are written into the working blocks, with the saved copies as a source for the
 * broker.
 */
#include "families/gwbt/TMainWidget.h"

#include "families/IsGwCloud.h"
#include "families/gwbt/GwOptions.h"
#include "families/gwbt/GwbtBlockChoice.h"
#include "families/gwbt/GwbtDefaults.h"
#include "families/gwbt/TBtMonitorWidget.h"
#include "families/gwbt/TBtdeviceslistWidget.h"
#include "families/gwbt/TSettingsWidget.h"

namespace TGwbt {

TMainWidget::TMainWidget(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent)
    : TMainWidgetBase(client, parent)
{
    // The index is the sensor type code the gateway reports.
    deviceNames = QStringList{tr("Неизвестно"),
                              QStringLiteral("Dalmor-WS-T"),
                              QStringLiteral("Dalmor-WS-K"),
                              QStringLiteral("Dalmor-WS-HT"),
                              QStringLiteral("Dalmor-WS-QT"),
                              QStringLiteral("Dalmor-WS-HTC"),
                              QStringLiteral("Dalmor-WS-L"),
                              QStringLiteral("Dalmor-WS-R"),
                              QStringLiteral("Dalmor-WS-HTCPm"),
                              QStringLiteral("Vesk-1"),
                              QStringLiteral("Dalmor-WS-Pt"),
                              QStringLiteral("Vesk-s-1"),
                              QStringLiteral("Vesk-4"),
                              QStringLiteral("Dalmor-WS-A"),
                              QStringLiteral("Dalmor-WSA-T"),
                              QStringLiteral("Dalmor-WSA-HT"),
                              QStringLiteral("Dalmor-WS-HTCPm1.0"),
                              QStringLiteral("Dalmor-WS-HTCPm2.5"),
                              QStringLiteral("Dalmor-WS-HTCPm10")};

    // Each working block is paired with a saved copy of the same type, so one size serves both.
    AddBlockPair(&ethernetBlock, &savedEthernetBlock, int(sizeof ethernetBlock));
    AddBlockPair(&rsBlock, &savedRsBlock, int(sizeof rsBlock));
    AddBlockPair(&lteBlock, &savedLteBlock, int(sizeof lteBlock));

    const bool ethernet = IsGwEthernet(deviceDescriptor);
    const bool lte = IsGwLte(deviceDescriptor);
    // The choice holds pointers into this object's own blocks, not copies.
    const TBlockChoice choice = ChooseBlock(ethernet, lte, &rsBlock, &ethernetBlock, &lteBlock);
    if (IsGwCloud(deviceDescriptor))
        SetCloudBroker(choice.broker);

    monitorWidget = new TBtMonitorWidget(client, deviceDescriptor, choice.devices, &deviceNames, this);
    settingsWidget = new TSettingsWidget(client, ethernet, IsGwCloud(deviceDescriptor), lte, &rsBlock,
                                         &ethernetBlock, &lteBlock, this);
    deviceslistWidget =
        new TBtdeviceslistWidget(client, ethernet, lte, &rsBlock, &ethernetBlock, &lteBlock, &deviceNames, this);

    // Both settings pages transfer the same block, so the single first read started below serves
    // both.
    SetPagesShareBlock(true);
    AddMeasurementPage(monitorWidget, tr("Монитор"), QStringLiteral("monitor"));
    AddSettingsPage(settingsWidget, settingsWidget->Request(), tr("Настройки"), QStringLiteral("settings"));
    AddSettingsPage(deviceslistWidget, deviceslistWidget->Request(), tr("Список приборов"),
                    QStringLiteral("deviceslist"));
    setMinimumWidth(950);
    setMinimumHeight(400);
    StartFirstRead(settingsWidget);
}

// Left to Qt's parent-child cleanup, the pages would be deleted in the base destructor, after the
// blocks and names had been destroyed.
TMainWidget::~TMainWidget()
{
    // The pages point into the blocks and the model names; they go while
    // those exist.
    DeletePages();
}

void TMainWidget::WriteFactoryValues()
{
    // The broker is derived from the saved copy, so a host typed in but not yet saved does not
    // pass into the factory values.
    SetGwbtEthernetDefaults(&ethernetBlock, savedEthernetBlock);
    SetGwbtRsDefaults(&rsBlock);
    SetGwbtLteDefaults(&lteBlock, savedLteBlock);
}

TSettingsWidgetBase* TMainWidget::SavingPage() const
{
    if (currentWidget() == deviceslistWidget)
        return deviceslistWidget;
    return settingsWidget;
}

} // namespace TGwbt

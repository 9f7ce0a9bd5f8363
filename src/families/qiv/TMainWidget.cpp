/*
 * Joins the measurement page, the settings page and the working and saved copies of every block
 * variant into one logger view. The constructor creates the pages, registers each working block
 * with its saved twin, and only then adds the pages and starts the first read.
 */
#include "families/qiv/TMainWidget.h"

#include "families/qiv/QivBlockChoice.h"
#include "families/qiv/QivDeviceType.h"
#include "families/qiv/QivFactoryValues.h"
#include "families/qiv/TMeasWidget.h"
#include "families/qiv/TSettingsWidget.h"

namespace TQiv {

TMainWidget::TMainWidget(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent)
    : TMainWidgetBase(client, parent)
{
    measWidget = new TMeasWidget(client, deviceDescriptor, this);
    settingsWidget = new TSettingsWidget(client, deviceDescriptor, &lite2, &lite3, &rs2, &rs3, &lte2, &lte3, &wifi2,
                                         &wifi3, this);
    AddBlockPair(&lite2, &savedLite2, int(sizeof lite2));
    AddBlockPair(&lite3, &savedLite3, int(sizeof lite3));
    AddBlockPair(&rs2, &savedRs2, int(sizeof rs2));
    AddBlockPair(&rs3, &savedRs3, int(sizeof rs3));
    AddBlockPair(&lte2, &savedLte2, int(sizeof lte2));
    AddBlockPair(&lte3, &savedLte3, int(sizeof lte3));
    AddBlockPair(&wifi2, &savedWifi2, int(sizeof wifi2));
    AddBlockPair(&wifi3, &savedWifi3, int(sizeof wifi3));
    // This repeats the choice made by the settings page, so the broker record lies in the very
    // block that page edits.
    if (IsQivCloud(DeviceTypeOf(deviceDescriptor)))
        SetCloudBroker(
            ChooseBlock(deviceDescriptor, &lite2, &lite3, &rs2, &rs3, &lte2, &lte3, &wifi2, &wifi3).broker);
    setMinimumWidth(800);
    setMinimumHeight(400);
    AddMeasurementPage(measWidget, tr("Измерения"), QStringLiteral("thermometer"));
    AddSettingsPage(settingsWidget, settingsWidget->Request(), tr("Настройки"), QStringLiteral("settings"));
    // The read comes last, when the block pairs are registered and both pages are in place.
    StartFirstRead(settingsWidget);
}

TMainWidget::~TMainWidget()
{
    // The pages point into the blocks below; they go while those exist.
    DeletePages();
}

QList<ModbusClientBase::TRequest*> TMainWidget::Requests() const
{
    QList<ModbusClientBase::TRequest*> list = TMainWidgetBase::Requests();
    list.append(settingsWidget->ClockRequest());
    return list;
}

void TMainWidget::WriteFactoryValues()
{
    // All eight working blocks are refilled, whichever one the instrument uses, so no variant
    // needs to be looked up here.
    SetFactoryValues(&lite2);
    SetFactoryValues(&lite3);
    SetFactoryValues(&rs2);
    SetFactoryValues(&rs3);
    // The saved copy supplies the broker host because the working copy may hold edits that never
    // reached the instrument.
    SetFactoryValues(&lte2, savedLte2);
    SetFactoryValues(&lte3, savedLte3);
    SetFactoryValues(&wifi2, savedWifi2);
    SetFactoryValues(&wifi3, savedWifi3);
}

} // namespace TQiv

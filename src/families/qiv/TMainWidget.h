#pragma once

#include "families/TMainWidgetBase.h"
#include "families/qiv/TQivSettingsBlock.h"

namespace TQiv {

class TMeasWidget;
class TSettingsWidget;

// View of a data logger: readings (and the modem's state on networked
// models) polled every two seconds, and the settings block of its variant
// and model, with the setting of its clock.
class TMainWidget : public TMainWidgetBase
{
    Q_OBJECT

public:
    TMainWidget(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent);
    ~TMainWidget() override;

    TMeasWidget* MeasWidget() const { return measWidget; }
    TSettingsWidget* SettingsWidget() const { return settingsWidget; }

    // The frame's requests and the clock write of the settings page.
    QList<ModbusClientBase::TRequest*> Requests() const;

protected:
    void WriteFactoryValues() override;

private:
    TMeasWidget* measWidget;
    TSettingsWidget* settingsWidget;
    // Every variant exists side by side, each working copy followed by its
    // saved copy; the settings page works on the one that matches the
    // instrument.
    TQivSettingsBlock::Lite2 lite2;
    TQivSettingsBlock::Lite2 savedLite2;
    TQivSettingsBlock::Lite3 lite3;
    TQivSettingsBlock::Lite3 savedLite3;
    TQivSettingsBlock::Rs2 rs2;
    TQivSettingsBlock::Rs2 savedRs2;
    TQivSettingsBlock::Rs3 rs3;
    TQivSettingsBlock::Rs3 savedRs3;
    TQivSettingsBlock::Lte2 lte2;
    TQivSettingsBlock::Lte2 savedLte2;
    TQivSettingsBlock::Lte3 lte3;
    TQivSettingsBlock::Lte3 savedLte3;
    TQivSettingsBlock::Wifi2 wifi2;
    TQivSettingsBlock::Wifi2 savedWifi2;
    TQivSettingsBlock::Wifi3 wifi3;
    TQivSettingsBlock::Wifi3 savedWifi3;
};

} // namespace TQiv

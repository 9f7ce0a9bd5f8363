#pragma once

#include "families/TMainWidgetBase.h"
#include "families/veskme/TVeskSettingsBlock.h"

namespace TVeskme {

class TMeasWidget;
class TSettingsWidget;

// View of a humidity and temperature transmitter: readings polled every two
// seconds, and the settings of its variant (RS-485 or Ethernet).
class TMainWidget : public TMainWidgetBase
{
    Q_OBJECT

public:
    TMainWidget(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent);
    ~TMainWidget() override;

    TMeasWidget* MeasWidget() const { return measWidget; }
    TSettingsWidget* SettingsWidget() const { return settingsWidget; }

protected:
    void WriteFactoryValues() override;

private:
    TMeasWidget* measWidget;
    TSettingsWidget* settingsWidget;
    // Both variants exist side by side; the settings page works on the one
    // that matches the instrument.
    TVeskSettingsBlock::Rs rsBlock{};
    TVeskSettingsBlock::Ethernet ethernetBlock{};
    TVeskSettingsBlock::Rs savedRsBlock{};
    TVeskSettingsBlock::Ethernet savedEthernetBlock{};
};

} // namespace TVeskme

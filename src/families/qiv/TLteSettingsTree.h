#pragma once

#include <QtCore/QObject>

#include "families/qiv/TQivSettingsBlock.h"
#include "settings/TSettingsTreewidget.h"

namespace TQiv {

// Settings of an LTE logger: general and alarm settings, the MQTT broker
// (or the cloud service on the cloud model) and time synchronisation.
// The groups are bound to the three-channel block on the CO2 model, else
// to the two-channel block.
class TLteSettingsTree : public TSettingsTreewidget
{
    Q_OBJECT

public:
    TLteSettingsTree(TQivSettingsBlock::Lte2* twoChannels, TQivSettingsBlock::Lte3* threeChannels, bool co2Model,
                     bool sensorOption, bool cloudModel, QWidget* parent);
};

} // namespace TQiv

#pragma once

#include <QtCore/QObject>

#include "families/qiv/TQivSettingsBlock.h"
#include "settings/TSettingsTreewidget.h"

namespace TQiv {

// Settings of an RS-485 logger: as without an interface, plus the Modbus
// RTU line on which it answers.
// The groups are bound to the three-channel block on the CO2 model, else
// to the two-channel block.
class TRsSettingsTree : public TSettingsTreewidget
{
    Q_OBJECT

public:
    TRsSettingsTree(TQivSettingsBlock::Rs2* twoChannels, TQivSettingsBlock::Rs3* threeChannels, bool co2Model,
                    bool sensorOption, bool alarmModel, QWidget* parent);
};

} // namespace TQiv

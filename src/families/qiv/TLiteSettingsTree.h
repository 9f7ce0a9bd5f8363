#pragma once

#include <QtCore/QObject>

#include "families/qiv/TQivSettingsBlock.h"
#include "settings/TSettingsTreewidget.h"

namespace TQiv {

// Settings of a logger without an interface: its general settings and, on
// the alarm model, its alarm thresholds.
// The groups are bound to the three-channel block on the CO2 model, else
// to the two-channel block.
class TLiteSettingsTree : public TSettingsTreewidget
{
    Q_OBJECT

public:
    TLiteSettingsTree(TQivSettingsBlock::Lite2* twoChannels, TQivSettingsBlock::Lite3* threeChannels, bool co2Model,
                      bool sensorOption, bool alarmModel, QWidget* parent);
};

} // namespace TQiv

#pragma once

#include <QtCore/QObject>

#include "families/qiv/TQivSettingsBlock.h"
#include "settings/TSettingsTreewidget.h"

namespace TQiv {

// Settings of a Wi-Fi logger: as LTE, plus the Wi-Fi network it joins.
// The groups are bound to the three-channel block on the CO2 model, else
// to the two-channel block.
class TWifiSettingsTree : public TSettingsTreewidget
{
    Q_OBJECT

public:
    TWifiSettingsTree(TQivSettingsBlock::Wifi2* twoChannels, TQivSettingsBlock::Wifi3* threeChannels, bool co2Model,
                      bool sensorOption, bool cloudModel, QWidget* parent);
};

} // namespace TQiv

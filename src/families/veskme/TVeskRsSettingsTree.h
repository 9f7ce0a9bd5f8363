#pragma once

#include <QtCore/QObject>

#include "families/veskme/TVeskSettingsBlock.h"
#include "settings/TSettingsTreewidget.h"

namespace TVeskme {

// Settings of an RS-485 transmitter: its Modbus RTU line.
class TVeskRsSettingsTree : public TSettingsTreewidget
{
    Q_OBJECT

public:
    TVeskRsSettingsTree(TVeskSettingsBlock::Rs* block, QWidget* parent);

private:
    TVeskSettingsBlock::Rs* block;
};

} // namespace TVeskme

#pragma once

#include <QtCore/QObject>

#include "families/gwbt/TGwbtSettingsBlock.h"
#include "settings/TSettingsTreewidget.h"

namespace TGwbt {

// Settings of an RS-485 gateway: its Modbus RTU line and the sensor silence
// timeout.
class TGwbtRsSettingsTree : public TSettingsTreewidget
{
    Q_OBJECT

public:
    TGwbtRsSettingsTree(TGwbtSettingsBlock::Rs* block, QWidget* parent);

private:
    TGwbtSettingsBlock::Rs* block;
};

} // namespace TGwbt

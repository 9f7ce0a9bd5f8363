#pragma once

#include <QtCore/QObject>

#include "families/veskme/TVeskSettingsBlock.h"
#include "settings/TSettingsTreewidget.h"

namespace TVeskme {

// Settings of an Ethernet transmitter: its Modbus RTU line and its network
// interface.
class TVeskESettingsTree : public TSettingsTreewidget
{
    Q_OBJECT

public:
    TVeskESettingsTree(TVeskSettingsBlock::Ethernet* block, QWidget* parent);

private:
    TVeskSettingsBlock::Ethernet* block;
};

} // namespace TVeskme

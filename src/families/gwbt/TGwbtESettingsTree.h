#pragma once

#include <QtCore/QObject>

#include "families/gwbt/TGwbtSettingsBlock.h"
#include "settings/TSettingsTreewidget.h"

namespace TGwbt {

// Settings of an Ethernet gateway: its Modbus RTU line, network interface,
// MQTT broker (the maker's cloud with `cloudFlag`), time synchronisation and
// the sensor silence timeout.
class TGwbtESettingsTree : public TSettingsTreewidget
{
    Q_OBJECT

public:
    TGwbtESettingsTree(bool cloudFlag, TGwbtSettingsBlock::Ethernet* block, QWidget* parent);

private:
    TGwbtSettingsBlock::Ethernet* block;
};

} // namespace TGwbt

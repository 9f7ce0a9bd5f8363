#pragma once

#include <QtCore/QObject>

#include "families/gwbt/TGwbtSettingsBlock.h"
#include "settings/TSettingsTreewidget.h"

namespace TGwbt {

// Settings of an LTE gateway: MQTT broker (the maker's cloud with
// `cloudFlag`), time synchronisation and the sensor silence timeout.
class TGwbtLteSettingsTree : public TSettingsTreewidget
{
    Q_OBJECT

public:
    TGwbtLteSettingsTree(bool cloudFlag, TGwbtSettingsBlock::Lte* block, QWidget* parent);

private:
    TGwbtSettingsBlock::Lte* block;
};

} // namespace TGwbt

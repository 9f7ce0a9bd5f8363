#pragma once

#include <QtCore/QObject>

#include "settings/TSettingsTreewidget.h"

struct TQivLinkState;
struct TQivMeasData;
struct TQivMeasState;

namespace TQiv {

// The logger's measurement view: its identity, its readings and, for the
// Wi-Fi and LTE models, the state of its modem and cloud connection.
class TQivMeasTree : public TSettingsTreewidget
{
    Q_OBJECT

public:
    TQivMeasTree(const char* deviceDescriptor, const TQivMeasData* meas, const TQivLinkState* link,
                 const TQivMeasState* state, QWidget* parent);
};

} // namespace TQiv

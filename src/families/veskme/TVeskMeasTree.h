#pragma once

#include <QtCore/QObject>

#include "settings/TSettingsTreewidget.h"

class TSettingsItemsGroup;
struct TVeskMeasData;

namespace TVeskme {

// The transmitter's measurement view: its identity, then its readings.
class TVeskMeasTree : public TSettingsTreewidget
{
    Q_OBJECT

public:
    TVeskMeasTree(const char* deviceDescriptor, const TVeskMeasData* meas, QWidget* parent);

    // The readings group, which the page marks on a sensor fault.
    TSettingsItemsGroup* MeasItems() const { return measItems; }

private:
    TSettingsItemsGroup* measItems;
};

} // namespace TVeskme

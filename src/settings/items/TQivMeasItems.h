#pragma once

#include "settings/TSettingsItemsGroup.h"

class QTreeWidget;
class QTreeWidgetItem;
struct TQivMeasData;
struct TQivMeasState;

// The logger's current readings, read-only: temperature, humidity and, on
// the three-channel model, CO2. A reading the logger marks invalid in its
// channel words reads "error" instead of a number.
class TQivMeasItems : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    TQivMeasItems(const TQivMeasData* meas, bool threeChannel, const TQivMeasState* state, QTreeWidget* tree);

    void UpdateView() override;

private:
    const TQivMeasData* meas;
    const TQivMeasState* state;
    QTreeWidgetItem* temperatureRow;
    QTreeWidgetItem* humidityRow;
    QTreeWidgetItem* co2Row;
};

#pragma once

#include "settings/TSettingsItemsGroup.h"

class QTreeWidget;
class QTreeWidgetItem;
struct TVeskMeasData;

// The transmitter's current readings, read-only. The two readings without
// adjustment are kept as rows but never shown.
class TVeskMeasItems : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    TVeskMeasItems(const TVeskMeasData* meas, QTreeWidget* tree);

    void UpdateView() override;

private:
    const TVeskMeasData* meas;
    QTreeWidgetItem* rawHumidityRow;
    QTreeWidgetItem* humidityRow;
    QTreeWidgetItem* rawTemperatureRow;
    QTreeWidgetItem* temperatureRow;
    QTreeWidgetItem* dewPointRow;
};

/*
 * Shows a block of transmitter readings as rows of text under one title row. The constructor
 * builds the rows once, and each UpdateView call reads the block again through the pointer kept
 * from the constructor, so the block must outlive this object and be filled before the call.
 */
#include "settings/items/TVeskMeasItems.h"

#include "settings/items/GroupRows.h"
#include "settings/items/TVeskMeasData.h"

#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

TVeskMeasItems::TVeskMeasItems(const TVeskMeasData* meas, QTreeWidget* tree)
    : TSettingsItemsGroup(NewTopLevelTitleRow(tree, tr("Показания прибора")), tree), meas(meas)
{
    rawHumidityRow = NewValueRow(node, tr("Относительная влажность без юстировки, %"));
    humidityRow = NewValueRow(node, tr("Относительная влажность, %"));
    rawTemperatureRow = NewValueRow(node, tr("Температура без юстировки, °C"));
    temperatureRow = NewValueRow(node, tr("Температура, °C"));
    dewPointRow = NewValueRow(node, tr("Температура точки росы, °C"));
    // Disabled until the first poll brings readings.
    SetState(false, false, QIcon(QString()), QString());
    rawHumidityRow->setHidden(true);
    rawTemperatureRow->setHidden(true);
}

void TVeskMeasItems::UpdateView()
{
    SetState(true, false, QIcon(QString()), QString());
    node->setExpanded(true);
    // Readings follow the user's locale (decimal comma in Russian).
    const struct {
        QTreeWidgetItem* row;
        float value;
    } readings[] = {
        {rawHumidityRow, meas->rawHumidity},
        {humidityRow, meas->humidity},
        {rawTemperatureRow, meas->rawTemperature},
        {temperatureRow, meas->temperature},
        {dewPointRow, meas->dewPoint},
    };
    // Width 5 pads with leading spaces and one decimal is kept: 21.37 becomes " 21.4", or " 21,4"
    // with a decimal comma. The hidden rows get their text too.
    for (const auto& reading : readings)
        reading.row->setText(1, tr("%L1").arg(double(reading.value), 5, 'f', 1));
    StyleReadingRows(node);
}

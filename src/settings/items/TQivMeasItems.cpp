#include "settings/items/TQivMeasItems.h"

#include "settings/items/GroupRows.h"
#include "settings/items/TQivMeasData.h"
#include "settings/items/TQivMeasState.h"

#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cmath>
#include <limits>

namespace {

// CO2 is shown as a whole number, truncated toward zero. The value comes
// from the instrument as it is, so a reading beyond the range of int (or not
// a number at all) is written out rather than converted.
QString WholeNumber(float value)
{
    const double truncated = std::trunc(double(value));
    if (std::isfinite(truncated) && truncated >= double(std::numeric_limits<int>::min())
        && truncated <= double(std::numeric_limits<int>::max()))
        return QString::number(int(truncated), 10);
    return QString::number(truncated, 'f', 0);
}

} // namespace

TQivMeasItems::TQivMeasItems(const TQivMeasData* meas, bool threeChannel, const TQivMeasState* state,
                             QTreeWidget* tree)
    : TSettingsItemsGroup(NewTopLevelTitleRow(tree, tr("Показания прибора")), tree), meas(meas), state(state)
{
    temperatureRow = NewValueRow(node, tr("Температура, °C"));
    humidityRow = NewValueRow(node, tr("Относительная влажность, %"));
    co2Row = NewValueRow(node, tr("CO2, ppm"));
    // Disabled until the first poll brings readings.
    SetState(false, false, QIcon(QString()), QString());
    co2Row->setHidden(!threeChannel);
}

void TQivMeasItems::UpdateView()
{
    SetState(true, false, QIcon(QString()), QString());
    node->setExpanded(true);
    const uint32_t a = state->channelsA;
    const uint32_t b = state->channelsB;
    // The logger's readings are always written with a decimal point.
    if (((a >> 16) & b) != 0) {
        temperatureRow->setText(1, tr("%1").arg(double(meas->temperature), 5, 'f', 1));
        humidityRow->setText(1, tr("%1").arg(double(meas->humidity), 5, 'f', 1));
    } else {
        temperatureRow->setText(1, tr("Ошибка"));
        humidityRow->setText(1, tr("Ошибка"));
    }
    if ((a & b) != 0)
        co2Row->setText(1, tr("%1").arg(WholeNumber(meas->co2)));
    else
        co2Row->setText(1, tr("Ошибка"));
    StyleReadingRows(node);
}

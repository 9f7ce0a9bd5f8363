/*
 * Shows the state of the navigation module as a read-only group of tree rows with an embedded QML
 * map. The constructor builds the rows and the map once; UpdateView then rereads the state record
 * and refreshes them. The two static map functions share no members: they find the map through the
 * tree and the row that holds it, so they work for other trees too. Without position data the
 * value rows are hidden, while the map row stays and keeps its last position.
 */
#include "settings/items/TGnssstateItems.h"

#include "settings/items/GroupRows.h"
#include "settings/map/TTileMapItem.h"
#include "settings/records/TGnssState.h"

#include <QDateTime>
#include <QIcon>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QUrl>

namespace {

// Six significant digits, as the instrument's values are meant to be read.
QString General(double value)
{
    // Format 'g' drops trailing zeros and turns to exponent form for large numbers: 55.75581234
    // becomes "55.7558" and 1234567 becomes "1.23457e+06".
    return QStringLiteral("%1").arg(value, 0, 'g', 6);
}

} // namespace

// The state pointer is kept and read again on each UpdateView, so the record must outlive this
// group. The order of the texts is the order of the fix mode codes.
TGnssstateItems::TGnssstateItems(const TGnssState* state, QTreeWidget* tree)
    : TSettingsItemsGroup(NewTopLevelTitleRow(tree, tr("Состояние навигации")), tree)
    , tree(tree)
    , state(state)
    , fixModeTexts{QStringLiteral("Решение не получено"),
                   QStringLiteral("Автономный режим"),
                   QStringLiteral("Военный режим высокой точности"),
                   QStringLiteral("Высокоточный геодезический режим"),
                   QStringLiteral("Плавающее решение RTK"),
                   QStringLiteral("Режим счисления пути"),
                   QStringLiteral("---")}
{
    timeRow = NewValueRow(node, tr("Зафиксированное время в формате UTC"));
    latitudeRow = NewValueRow(node, tr("Широта"));
    longitudeRow = NewValueRow(node, tr("Долгота"));
    mapRow = NewValueRow(node, tr("Карта"));
    // The map sits in a child row of its own, so collapsing the map row folds it away.
    mapHolderRow = NewValueRow(mapRow, QString());
    fixRow = NewValueRow(node, tr("Качество решения"));
    satellitesRow = NewValueRow(node, tr("Число используемых спутников для расчета"));
    hdopRow = NewValueRow(node, tr("Горизонтальный геометрический фактор"));
    courseRow = NewValueRow(node, tr("Курс"));
    headingRow = NewValueRow(courseRow, tr("Курс относительно севера (в градусах)"));
    speedRow = NewValueRow(courseRow, tr("Скорость движения (км/ч)"));

    mapWidget = CreateMapWidget(tree, mapHolderRow, StartLatitude, StartLongitude);
    SetState(false, false, QIcon(QString()), QString());
}

QQuickWidget* TGnssstateItems::CreateMapWidget(QTreeWidget* tree, QTreeWidgetItem* holderRow, double latitude,
                                               double longitude)
{
    // The types must be registered before setSource, since the QML document is resolved against
    // them when it loads.
    TTileMapItem::RegisterQmlTypes();
    auto* widget = new QQuickWidget(tree);
    widget->setResizeMode(QQuickWidget::SizeRootObjectToView);
    widget->setSource(QUrl(QStringLiteral("qrc:/qrc/MapOSM.qml")));
    widget->setMinimumSize(300, 200);
    // The tree takes ownership of the widget. This has to come before SetMapPosition, which looks
    // the widget up through itemWidget.
    tree->setItemWidget(holderRow, 0, widget);
    // The map looks at the given place until the first fix arrives.
    SetMapPosition(tree, holderRow, latitude, longitude);
    return widget;
}

void TGnssstateItems::SetMapPosition(QTreeWidget* tree, QTreeWidgetItem* holderRow, double latitude,
                                     double longitude)
{
    if (!tree || !holderRow)
        return;
    // The lookup gives null when the row has no widget or one of another kind, and rootObject is
    // null when the QML did not load; in these cases the position is dropped.
    auto* widget = qobject_cast<QQuickWidget*>(tree->itemWidget(holderRow, 0));
    if (!widget || !widget->rootObject())
        return;
    // The two coordinates are set one after the other, so the QML side briefly sees the new
    // latitude with the old longitude.
    widget->rootObject()->setProperty("lat", latitude);
    widget->rootObject()->setProperty("lon", longitude);
}

void TGnssstateItems::UpdateView()
{
    node->setExpanded(true);
    if (state->flags & TGnssState::ModuleMissing)
        SetState(true, false, QIcon(QStringLiteral(":/qrc/icons/offline.png")), tr("Модуль навигации не доступен"));
    else
        SetState(true, false, QIcon(QStringLiteral(":/qrc/icons/online.png")), tr("Модуль навигации на связи"));

    // The map rows are left out on purpose of this list's loop, so the map stays visible without a
    // fix.
    QTreeWidgetItem* const fixRows[] = {timeRow, latitudeRow, longitudeRow, fixRow, satellitesRow,
                                        hdopRow, courseRow,   headingRow,   speedRow};
    const bool present = (state->flags & TGnssState::DataPresent) != 0;
    for (QTreeWidgetItem* row : fixRows)
        row->setHidden(!present);
    // Stops before the record's position and values are read, so the map is not moved by data that
    // is not present.
    if (!present)
        return;

    timeRow->setText(1, QDateTime::fromSecsSinceEpoch(qint64(state->fixTime), Qt::UTC).toString(QStringLiteral("hh:mm")));
    // The record holds degrees multiplied by ten million: 557558000 gives 55.7558. The map gets
    // the full value, while the rows show it rounded to six digits.
    const double latitude = state->latitude / 10000000.0;
    const double longitude = state->longitude / 10000000.0;
    latitudeRow->setText(1, General(latitude));
    longitudeRow->setText(1, General(longitude));
    SetMapPosition(tree, mapHolderRow, latitude, longitude);
    // The remainder keeps the index inside the seven texts, as at() requires a valid one.
    fixRow->setText(1, fixModeTexts.at(int(state->fixMode % uint32_t(fixModeTexts.size()))));
    satellitesRow->setText(1, QString::number(state->satellites));
    hdopRow->setText(1, General(state->hdop));
    headingRow->setText(1, General(state->course));
    speedRow->setText(1, General(state->speed));
}

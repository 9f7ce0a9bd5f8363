#pragma once

#include "settings/TSettingsItemsGroup.h"

#include <QStringList>

class QQuickWidget;
class QTreeWidget;
class QTreeWidgetItem;
struct TGnssState;

// "Состояние навигации": whether the gateway's navigation module answers
// and, once it has a fix, time, position, quality, course and speed, with a
// small map that keeps a marker on the position. Read-only.
class TGnssstateItems : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    // Where the map looks before the first fix arrives.
    static constexpr double StartLatitude = 55.7558;
    static constexpr double StartLongitude = 37.6173;

    TGnssstateItems(const TGnssState* state, QTreeWidget* tree);

    void UpdateView() override;

    // The map view placed in column 0 of `holderRow`, looking at the position.
    static QQuickWidget* CreateMapWidget(QTreeWidget* tree, QTreeWidgetItem* holderRow, double latitude,
                                         double longitude);
    // Moves the map of `holderRow` to the position; nothing when it has no
    // loaded map.
    static void SetMapPosition(QTreeWidget* tree, QTreeWidgetItem* holderRow, double latitude, double longitude);

    QQuickWidget* MapWidget() const { return mapWidget; }
    QTreeWidgetItem* MapHolderRow() const { return mapHolderRow; }

private:
    QTreeWidget* tree;
    const TGnssState* state;
    QStringList fixModeTexts;
    QTreeWidgetItem* timeRow;
    QTreeWidgetItem* latitudeRow;
    QTreeWidgetItem* longitudeRow;
    QTreeWidgetItem* mapRow;
    QTreeWidgetItem* mapHolderRow;
    QTreeWidgetItem* fixRow;
    QTreeWidgetItem* satellitesRow;
    QTreeWidgetItem* hdopRow;
    QTreeWidgetItem* courseRow;
    QTreeWidgetItem* headingRow;
    QTreeWidgetItem* speedRow;
    QQuickWidget* mapWidget;
};

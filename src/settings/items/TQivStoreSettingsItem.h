#pragma once

#include "settings/TSettingsItemsGroup.h"

#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;
struct TStoreSettings;

// The logger's general settings: names, recording period, sound alarm,
// sensor choice and the CO2 sensor's automatic calibration. Rows that the
// model does not have are hidden once, at construction.
class TQivStoreSettingsItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    TQivStoreSettingsItem(TStoreSettings* record, bool co2Model, bool sensorOption, bool alarms, QTreeWidget* tree);

    void UpdateView() override;
    QWidget* CreateEditor(QWidget* parent, const QModelIndex& index) const override;
    bool SetEditorData(QWidget* editor, const QModelIndex& index) const override;
    bool SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    enum Row { DeviceNameRow = 0, ObjectNameRow, RecordPeriodRow, SoundAlarmRow, SensorRow, CalibrationRow, RowCount };

private:
    TStoreSettings* record;
    bool co2Model;
    QStringList offOnItems;
    QStringList sensorItems;
    QStringList calibrationItems;
    QTreeWidgetItem* rows[RowCount];
};

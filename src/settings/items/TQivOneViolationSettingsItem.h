#pragma once

#include "settings/TSettingsItemsGroup.h"

class QTreeWidget;
class QTreeWidgetItem;
struct TViolationChannel;

// Alarm thresholds and durations of one measuring channel, a group inside
// the logger's alarm group. Thresholds are edited within the channel's range
// with one decimal; durations in minutes, 0 meaning no check.
class TQivOneViolationSettingsItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    TQivOneViolationSettingsItem(TViolationChannel* record, double maximum, double minimum, QString label,
                                 QTreeWidgetItem* parentNode, QTreeWidget* tree);

    void UpdateView() override;
    QWidget* CreateEditor(QWidget* parent, const QModelIndex& index) const override;
    bool SetEditorData(QWidget* editor, const QModelIndex& index) const override;
    bool SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    enum Row { UpperThresholdRow = 0, UpperDurationRow, LowerThresholdRow, LowerDurationRow, RowCount };

    static constexpr int MaxDuration = 120;

private:
    TViolationChannel* record;
    double maximum;
    double minimum;
    QTreeWidgetItem* rows[RowCount];
};

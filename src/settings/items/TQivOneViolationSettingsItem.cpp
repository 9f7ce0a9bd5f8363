/*
 * Presents one channel's upper and lower alarm thresholds and their durations as four tree rows,
 * and writes edits straight into the caller's record. UpdateView copies the record to the rows.
 * For an edit, CreateEditor makes the widget, SetEditorData fills it from the row, and
 * SetModelData stores the value in the record and then in the row. The methods find the field by
 * index.row() alone, so the rows must stand in the order of the Row enum.
 */
#include "settings/items/TQivOneViolationSettingsItem.h"

#include "settings/TDurationSettingItem.h"
#include "settings/editors/TDoubleSpinBox.h"
#include "settings/editors/TDurationSpinBox.h"
#include "settings/items/GroupRows.h"
#include "settings/records/TViolationChannel.h"

#include <QIcon>
#include <QLocale>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cmath>

// The maximum comes before the minimum; both are doubles, so a swapped call would still compile
// and reverse the editors' range. The record is kept as a pointer, not copied, and must stay valid
// while the group is used.
TQivOneViolationSettingsItem::TQivOneViolationSettingsItem(TViolationChannel* record, double maximum, double minimum,
                                                           QString label, QTreeWidgetItem* parentNode,
                                                           QTreeWidget* tree)
    : TSettingsItemsGroup(new QTreeWidgetItem(parentNode, QStringList{label, QString()}), tree), record(record),
      maximum(maximum), minimum(minimum)
{
    rows[UpperThresholdRow] = NewValueRow(node, tr("Верхний порог сигнализации"));
    // Both duration rows carry the same label; only their position below a threshold tells the
    // user which one they belong to.
    rows[UpperDurationRow] = new TDurationSettingItem(node, QStringList{tr("Длительность до нарушения"), QString()});
    rows[LowerThresholdRow] = NewValueRow(node, tr("Нижний порог сигнализации"));
    rows[LowerDurationRow] = new TDurationSettingItem(node, QStringList{tr("Длительность до нарушения"), QString()});
}

void TQivOneViolationSettingsItem::UpdateView()
{
    SetState(true, true, QIcon(QString()), QString());
    node->setExpanded(true);
    rows[UpperThresholdRow]->setData(1, Qt::DisplayRole, record->upperThreshold);
    rows[UpperDurationRow]->setData(1, Qt::DisplayRole, int(record->upperDuration));
    rows[LowerThresholdRow]->setData(1, Qt::DisplayRole, record->lowerThreshold);
    rows[LowerDurationRow]->setData(1, Qt::DisplayRole, int(record->lowerDuration));
}

QWidget* TQivOneViolationSettingsItem::CreateEditor(QWidget* parent, const QModelIndex& index) const
{
    switch (index.row()) {
    case UpperThresholdRow:
    case LowerThresholdRow: {
        auto* spin = new TDoubleSpinBox(parent);
        // One decimal also rounds what is loaded: a stored 25.37 opens as 25.4, and SetModelData
        // then stores 25.4 even if the user changed nothing.
        spin->setDecimals(1);
        // A full stop whatever the system's locale.
        spin->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        spin->setRange(minimum, maximum);
        return spin;
    }
    case UpperDurationRow:
    case LowerDurationRow: {
        auto* spin = new TDurationSpinBox(parent);
        // Minutes, 0 to 120. UpdateView applies no such limit, so a larger stored value still
        // shows in the row as it is.
        spin->setRange(0, MaxDuration);
        return spin;
    }
    default:
        return nullptr;
    }
}

bool TQivOneViolationSettingsItem::SetEditorData(QWidget* editor, const QModelIndex& index) const
{
    ResetBackground();
    switch (index.row()) {
    case UpperThresholdRow:
    case LowerThresholdRow: {
        auto* spin = qobject_cast<TDoubleSpinBox*>(editor);
        if (!spin)
            return false;
        const double value = index.data(Qt::DisplayRole).toDouble();
        // A threshold that is not a number opens at the bottom of the range;
        // any other value is clamped by the editor.
        spin->setValue(std::isnan(value) ? minimum : value);
        return true;
    }
    case UpperDurationRow:
    case LowerDurationRow: {
        auto* spin = qobject_cast<TDurationSpinBox*>(editor);
        if (!spin)
            return false;
        spin->setValue(index.data(Qt::EditRole).toInt());
        return true;
    }
    default:
        return false;
    }
}

bool TQivOneViolationSettingsItem::SetModelData(QWidget* editor, QAbstractItemModel* model,
                                                const QModelIndex& index) const
{
    ResetBackground();
    switch (index.row()) {
    case UpperThresholdRow:
    case LowerThresholdRow: {
        auto* spin = qobject_cast<TDoubleSpinBox*>(editor);
        if (!spin)
            return false;
        // The record keeps a float, so 25.4 is stored as the nearest one, about 25.3999996, which
        // the one-decimal editor shows as 25.4 again.
        const float value = float(spin->value());
        if (index.row() == UpperThresholdRow)
            record->upperThreshold = value;
        else
            record->lowerThreshold = value;
        // The row holds the value as stored, narrowed to the record's width.
        model->setData(index, value, Qt::EditRole);
        return true;
    }
    case UpperDurationRow:
    case LowerDurationRow: {
        auto* spin = qobject_cast<TDurationSpinBox*>(editor);
        // The editor's class is checked before anything is written, so a false return leaves both
        // the record and the row as they were.
        if (!spin)
            return false;
        const int value = spin->value();
        if (index.row() == UpperDurationRow)
            record->upperDuration = int32_t(value);
        else
            record->lowerDuration = int32_t(value);
        model->setData(index, value, Qt::EditRole);
        return true;
    }
    default:
        return false;
    }
}

/*
 * Shows a logger's general settings as six tree rows and stores edits directly in the caller's
 * record. Names are fixed-width Windows-1251 fields, the period is a number, and the last three
 * rows are choices whose stored words are translated to and from list items. UpdateView fills the
 * rows from the record; SetEditorData opens names and the period from the row but choices from the
 * stored word; SetModelData writes the record and then the row. Rows a model lacks are hidden, not
 * left out, because every switch here goes by row number.
 */
#include "settings/items/TQivStoreSettingsItem.h"

#include "settings/Cp1251.h"
#include "settings/editors/TSpinBox.h"
#include "settings/items/EditorRows.h"
#include "settings/items/GroupRows.h"
#include "settings/items/StoreTerminatedText.h"
#include "settings/records/TStoreSettings.h"

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

// One byte of the field is left for the ending NUL. A Windows-1251 character takes one byte, so
// the limit in characters equals the limit in bytes.
constexpr int MaxNameLength = int(sizeof(TStoreSettings::deviceName)) - 1;
static_assert(sizeof(TStoreSettings::deviceName) == sizeof(TStoreSettings::objectName),
              "both names share one editor limit");

// "Неизвестен" is a state the instrument reports, never a choice.
constexpr int UnknownCalibrationItem = 2;

// The position in these lists is the combo box item and the value is the stored word, so the order
// must match offOnItems and calibrationItems.
const QList<qint64> OffOnCodes{0, 1};
const QList<qint64> CalibrationCodes{0, 1, 2};

// The sensor row reads one bit: set is the internal sensor.
int SensorItem(uint32_t sensor)
{
    // Bit 1 decides alone: words 0 and 1 give item 0, words 2 and 3 give item 1. SetModelData
    // stores 1u << item, so item 0 becomes 1 and item 1 becomes 2, and both read back as the item
    // chosen.
    return (sensor & 2u) ? 1 : 0;
}


} // namespace

// The record is kept by pointer, so it must outlive the use of this group. The three flags affect
// only the title and which rows are visible, never the record.
TQivStoreSettingsItem::TQivStoreSettingsItem(TStoreSettings* record, bool co2Model, bool sensorOption, bool alarms,
                                             QTreeWidget* tree)
    : TSettingsItemsGroup(NewTopLevelTitleRow(tree, co2Model ? tr("Общие настройки Dalmor-Qiv-M-RHTC")
                                                             : tr("Общие настройки Dalmor-Qiv-M-RHT")),
                          tree),
      record(record), co2Model(co2Model)
{
    offOnItems << tr("Выкл") << tr("Вкл");
    // Names of the sensor's place, not translated.
    sensorItems << QStringLiteral("Внешний") << QStringLiteral("Внутренний");
    // The third string must stay at position 2, since UnknownCalibrationItem names it by that
    // number when the editor disables it and when a result is stored.
    calibrationItems << tr("Выкл") << tr("Вкл") << tr("Неизвестен");

    // The labels follow the Row enum, because rows[i] takes labels[i] and index.row() is later
    // compared with the same constants.
    const QString labels[RowCount] = {
        tr("Наименование прибора"),
        tr("Наименование объекта"),
        tr("Период записи измерений, мин."),
        tr("Звуковая сигнализация"),
        tr("Датчик"),
        tr("Режим автоматической калибровки датчика SCD"),
    };
    for (int i = 0; i < RowCount; ++i)
        rows[i] = NewValueRow(node, labels[i]);

    // Hiding keeps the row numbers fixed. If the sound alarm row were not created, the sensor row
    // would move from 4 to 3 and be edited as the sound alarm.
    rows[SoundAlarmRow]->setHidden(!alarms);
    rows[SensorRow]->setHidden(!sensorOption);
    rows[CalibrationRow]->setHidden(!co2Model);
}

void TQivStoreSettingsItem::UpdateView()
{
    SetState(true, true, QIcon(QString()), QString());
    node->setExpanded(true);
    rows[DeviceNameRow]->setText(1, Cp1251FieldToString(record->deviceName));
    rows[ObjectNameRow]->setText(1, Cp1251FieldToString(record->objectName));
    rows[RecordPeriodRow]->setText(1, tr("%1").arg(record->recordPeriod));
    rows[SoundAlarmRow]->setText(
        1, ChoiceText(offOnItems, ItemOfCode(OffOnCodes, record->soundAlarm), record->soundAlarm));
    // SensorItem returns 0 or 1 for any word, so at() stays in range and this row needs no text
    // for an unknown code, unlike the two other choices.
    rows[SensorRow]->setText(1, sensorItems.at(SensorItem(record->sensor)));
    rows[CalibrationRow]->setText(
        1, ChoiceText(calibrationItems, ItemOfCode(CalibrationCodes, record->scdCalibration), record->scdCalibration));
}

QWidget* TQivStoreSettingsItem::CreateEditor(QWidget* parent, const QModelIndex& index) const
{
    switch (index.row()) {
    case DeviceNameRow:
    case ObjectNameRow: {
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(false);
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        edit->setMaxLength(MaxNameLength);
        return edit;
    }
    case RecordPeriodRow: {
        auto* spin = new TSpinBox(parent);
        // Minutes. The lower limit keeps a zero period from being entered, and it makes the cast
        // to uint32_t in SetModelData lossless.
        spin->setRange(1, 60);
        return spin;
    }
    case SoundAlarmRow:
    case SensorRow: {
        auto* combo = new QComboBox(parent);
        combo->addItems(index.row() == SoundAlarmRow ? offOnItems : sensorItems);
        return combo;
    }
    case CalibrationRow: {
        auto* combo = new QComboBox(parent);
        combo->addItems(calibrationItems);
        // A disabled item cannot be picked by the user but can still be made current by code, so
        // the editor can show the reported state without offering it. The cast succeeds for the
        // model a QComboBox creates for itself.
        if (auto* items = qobject_cast<QStandardItemModel*>(combo->model()))
            items->item(UnknownCalibrationItem)->setEnabled(false);
        return combo;
    }
    default:
        return nullptr;
    }
}

bool TQivStoreSettingsItem::SetEditorData(QWidget* editor, const QModelIndex& index) const
{
    ResetBackground();
    switch (index.row()) {
    case DeviceNameRow:
    case ObjectNameRow: {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            return false;
        edit->setText(index.data(Qt::EditRole).toString());
        return true;
    }
    case RecordPeriodRow: {
        auto* spin = qobject_cast<TSpinBox*>(editor);
        if (!spin)
            return false;
        // A period beyond the int range does not convert and opens at the
        // editor's minimum.
        spin->setValue(index.data(Qt::EditRole).toString().toInt());
        return true;
    }
    case SoundAlarmRow:
        // The item is found from the stored word rather than by comparing texts, so translated
        // labels do not affect which one opens.
        return LoadChoiceEditor(editor, ItemOfCode(OffOnCodes, record->soundAlarm), index.data().toString());
    case SensorRow:
        return LoadChoiceEditor(editor, SensorItem(record->sensor), QString());
    case CalibrationRow:
        return LoadChoiceEditor(editor, ItemOfCode(CalibrationCodes, record->scdCalibration),
                                index.data().toString());
    default:
        return false;
    }
}

bool TQivStoreSettingsItem::SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    ResetBackground();
    switch (index.row()) {
    case DeviceNameRow:
    case ObjectNameRow: {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            return false;
        // Just one of the two calls runs, and it is handed the record's own array. Its return
        // value, not the typed text, goes to the row.
        const QString stored = index.row() == DeviceNameRow ? StoreTerminatedText(edit->text(), record->deviceName)
                                                            : StoreTerminatedText(edit->text(), record->objectName);
        model->setData(index, stored, Qt::EditRole);
        return true;
    }
    case RecordPeriodRow: {
        auto* spin = qobject_cast<TSpinBox*>(editor);
        if (!spin)
            return false;
        // The row text is built from the record after the store, so both hold the same number;
        // SetEditorData later parses that text back with toInt().
        record->recordPeriod = uint32_t(spin->value());
        model->setData(index, tr("%1").arg(record->recordPeriod), Qt::EditRole);
        return true;
    }
    case SoundAlarmRow:
    case SensorRow:
    case CalibrationRow: {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo)
            return false;
        const int item = ChosenItem(combo);
        // No item chosen, or the instrument's "unknown" state still shown:
        // that is no choice, so the stored word stays as it was.
        if (item < 0 || (index.row() == CalibrationRow && item == UnknownCalibrationItem))
            return true;
        // The item is known to be 0 or more here, and for calibration it is 0 or 1. The sensor
        // word is replaced whole, not merged: a stored 3 becomes 1 or 2, so other bits do not
        // survive an edit.
        if (index.row() == SoundAlarmRow)
            record->soundAlarm = uint32_t(OffOnCodes.at(item));
        else if (index.row() == SensorRow)
            record->sensor = 1u << item;
        else
            record->scdCalibration = uint32_t(CalibrationCodes.at(item));
        model->setData(index, combo->currentText(), Qt::EditRole);
        return true;
    }
    default:
        return false;
    }
}

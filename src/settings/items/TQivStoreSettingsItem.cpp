#include "settings/items/TQivStoreSettingsItem.h"

#include "settings/Cp1251.h"
#include "settings/editors/TSpinBox.h"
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

constexpr int MaxNameLength = int(sizeof(TStoreSettings::deviceName)) - 1;
static_assert(sizeof(TStoreSettings::deviceName) == sizeof(TStoreSettings::objectName),
              "both names share one editor limit");

// "Неизвестен" is a state the instrument reports, never a choice.
constexpr int UnknownCalibrationItem = 2;


} // namespace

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
    calibrationItems << tr("Выкл") << tr("Вкл") << tr("Неизвестен");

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
    rows[SoundAlarmRow]->setText(1, offOnItems.at(int(record->soundAlarm % 2u)));
    rows[SensorRow]->setText(1, sensorItems.at((record->sensor & 2u) ? 1 : 0));
    rows[CalibrationRow]->setText(1, calibrationItems.at(int(record->scdCalibration % 3u)));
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
    case SensorRow:
    case CalibrationRow: {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo)
            return false;
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
        return true;
    }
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
        const QString stored = index.row() == DeviceNameRow ? StoreTerminatedText(edit->text(), record->deviceName)
                                                            : StoreTerminatedText(edit->text(), record->objectName);
        model->setData(index, stored, Qt::EditRole);
        return true;
    }
    case RecordPeriodRow: {
        auto* spin = qobject_cast<TSpinBox*>(editor);
        if (!spin)
            return false;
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
        const int item = combo->currentIndex();
        // A combo without a choice has nothing to store; keep the record.
        if (item < 0)
            return true;
        QString shown;
        if (index.row() == SoundAlarmRow) {
            record->soundAlarm = item != 0 ? 1u : 0u;
            shown = offOnItems.at(int(record->soundAlarm));
        } else if (index.row() == SensorRow) {
            record->sensor = 1u << (item & 1);
            shown = sensorItems.at(item & 1);
        } else {
            // The editor opens on "unknown" when the instrument reports it,
            // and the delegate commits as soon as the focus leaves: that is
            // no choice, so the instrument's word stays as it was.
            if (item != UnknownCalibrationItem)
                record->scdCalibration = uint32_t(item & 1);
            shown = calibrationItems.at(int(record->scdCalibration % 3u));
        }
        model->setData(index, shown, Qt::EditRole);
        return true;
    }
    default:
        return false;
    }
}

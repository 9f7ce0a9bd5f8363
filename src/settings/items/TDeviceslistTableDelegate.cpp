/*
 * Creates, fills and stores the cell editors of the device table. createEditor picks a widget by
 * column, setEditorData loads it and notes the loaded value, and setModelData checks for a change
 * against that note before it writes the cell and the matching entry of the table's device array.
 * Rows past the record list are left to the base delegate. An edit of the slave id ends in a table
 * refresh, because an id of 0 marks a slot without a device and so affects which rows are shown.
 */
#include "settings/items/TDeviceslistTableDelegate.h"

#include "settings/editors/LoadedValue.h"
#include "settings/editors/TSpinBox.h"
#include "settings/items/EditorRows.h"
#include "settings/items/TDeviceslistTable.h"
#include "settings/records/TRsDevice.h"
#include "widgets/TButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>

#include <algorithm>

namespace {

// Limits the slave id spin box and also clamps the old id that is put back after a declined
// deletion, so both places must use the same value.
constexpr int MaxSlaveId = 255;
constexpr int MaxZoneId = 65535;
// Modulus that keeps a stored specification within 0..2.
constexpr uint32_t SpecCount = 3;

// The validity test is needed besides the size test: an invalid index has row -1, which would pass
// the comparison alone.
bool IsRecordRow(const QModelIndex& index)
{
    return index.isValid() && index.row() < TRsDevice::ListSize;
}

// Clamps in 64 bits before narrowing to int, so a large stored number ends at the nearest limit
// and does not wrap. In the zone column 70000 loads as 65535; text that is not a number loads as
// 0. The range must already be set by createEditor.
void LoadSpin(TSpinBox* spin, const QModelIndex& index)
{
    const qlonglong value = index.data(Qt::DisplayRole).toLongLong();
    spin->setValue(int(std::clamp<qlonglong>(value, spin->minimum(), spin->maximum())));
    if (auto* edit = spin->findChild<QLineEdit*>())
        edit->deselect();
}

} // namespace

TDeviceslistTableDelegate::TDeviceslistTableDelegate(TDeviceslistTable* table)
    : QStyledItemDelegate(static_cast<QTableView*>(table)), table(table)
{
}

QWidget* TDeviceslistTableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const
{
    if (!IsRecordRow(index))
        return QStyledItemDelegate::createEditor(parent, option, index);
    switch (index.column()) {
    case TDeviceslistTable::SlaveIdColumn:
    case TDeviceslistTable::ZoneColumn: {
        auto* spin = new TSpinBox(parent);
        // Zero is allowed for the slave id too: setModelData takes it as a request to remove the
        // device.
        spin->setRange(0, index.column() == TDeviceslistTable::SlaveIdColumn ? MaxSlaveId : MaxZoneId);
        return spin;
    }
    case TDeviceslistTable::SpecColumn:
    case TDeviceslistTable::ModelColumn:
    case TDeviceslistTable::TimeSyncColumn: {
        // Items keep the order of their lists, because setModelData derives the stored code from
        // the position of the chosen item.
        auto* combo = new QComboBox(parent);
        if (index.column() == TDeviceslistTable::SpecColumn)
            combo->addItems(table->specNames);
        else if (index.column() == TDeviceslistTable::TimeSyncColumn)
            combo->addItems(table->noYes);
        else if (table->deviceNames)
            combo->addItems(*table->deviceNames);
        return combo;
    }
    case TDeviceslistTable::DeleteColumn: {
        auto* button = new TButton(tr(""), TButton::Delete, QStringLiteral(":/qrc/icons/delete_default.png"),
                                   QStringLiteral(":/qrc/icons/delete_pressed.png"),
                                   QStringLiteral(":/qrc/icons/delete_hover.png"),
                                   QStringLiteral(":/qrc/icons/delete_disabled.png"), parent);
        // The button follows its row when the rows are sorted; the row
        // tells the record.
        const QPersistentModelIndex row(index);
        TDeviceslistTable* owner = table;
        // The button may be destroyed between the click and the queued call; the guard then turns
        // null and the handler gets a null parent widget.
        QPointer<TButton> guard(button);
        // Queued, so the handler runs after the button has finished its own click processing and
        // may remove the button's row. With the table as context object, a pending call is dropped
        // if the table goes first.
        connect(button, &TButton::clicked, table,
                [owner, row, guard]() { owner->OnDeleteClicked(row, guard ? guard->parentWidget() : nullptr); },
                Qt::QueuedConnection);
        return button;
    }
    default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void TDeviceslistTableDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The delete button holds no value, so there is nothing to load.
    if (index.column() == TDeviceslistTable::DeleteColumn)
        return;
    if (!IsRecordRow(index)) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    switch (index.column()) {
    case TDeviceslistTable::SlaveIdColumn:
    case TDeviceslistTable::ZoneColumn:
        if (auto* spin = qobject_cast<TSpinBox*>(editor)) {
            LoadSpin(spin, index);
            // Pairs with EditorValueChanged in setModelData, which uses it to tell an untouched
            // editor from an edited one.
            RememberLoadedValue(spin, index.data(Qt::EditRole));
            return;
        }
        break;
    case TDeviceslistTable::SpecColumn:
    case TDeviceslistTable::ModelColumn:
    case TDeviceslistTable::TimeSyncColumn:
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Loaded by the record's code: two specifications may share a name.
            const TRsDevice* device = table->RecordOfRow(index.row());
            // Position -1 stands for a row without a record; the cell's text is passed along as
            // well, so the editor can show a value that matches no item.
            LoadChoiceEditor(combo, device ? table->ChoiceItem(*device, index.column()) : -1,
                             index.data(Qt::DisplayRole).toString());
            RememberLoadedValue(combo, index.data(Qt::EditRole));
            return;
        }
        break;
    default:
        break;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TDeviceslistTableDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                             const QModelIndex& index) const
{
    if (index.column() == TDeviceslistTable::DeleteColumn)
        return;
    const int column = index.column();
    // Relies on the columns stored here lying between SlaveIdColumn and ZoneColumn in the enum. A
    // column moved outside that span would go to the base delegate and change the cell without
    // changing the record.
    const bool own = column >= TDeviceslistTable::SlaveIdColumn && column <= TDeviceslistTable::ZoneColumn;
    if (!IsRecordRow(index) || !own) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Leaving an editor unchanged keeps the record as it is. A row that
    // "Добавить" revealed and that still holds no slave goes again.
    if (!EditorValueChanged(editor)) {
        if (column == TDeviceslistTable::SlaveIdColumn)
            table->Refresh();
        return;
    }
    // The row is translated to a record number because sorting makes the two differ. A negative
    // number means the row has no record, and the edit is dropped.
    const int recordNumber = table->RecordNumberOfRow(index.row());
    if (recordNumber < 0)
        return;
    TRsDevice& record = table->devices[recordNumber];

    if (column == TDeviceslistTable::SlaveIdColumn || column == TDeviceslistTable::ZoneColumn) {
        auto* spin = qobject_cast<TSpinBox*>(editor);
        if (!spin)
            return;
        const int value = spin->value();
        // A zone does not affect which rows are shown, so it is stored without a refresh, and 0 is
        // an ordinary value here.
        if (column == TDeviceslistTable::ZoneColumn) {
            model->setData(index, value, Qt::EditRole);
            record.zoneId = uint32_t(value);
            return;
        }
        // Confirmation is asked just when an existing device would be removed. Entering 0 where
        // the id is already 0 takes the other branch without a question.
        if (value == 0 && record.slaveId != 0) {
            // The question runs an event loop: the editor and the index are
            // held so that neither is used once gone.
            QPointer<TSpinBox> guard(spin);
            const QPersistentModelIndex cell(index);
            if (TDeviceslistTable::ConfirmDelete(table, recordNumber))
                record.slaveId = 0;
            else if (guard && cell.isValid())
                guard->setValue(int(std::clamp<qlonglong>(cell.data(Qt::DisplayRole).toLongLong(), 0, MaxSlaveId)));
        } else {
            // The record is written first and the cell second, both before the refresh below,
            // which needs the new id.
            record.slaveId = uint32_t(value);
            model->setData(index, value, Qt::EditRole);
        }
        // Reached after a stored id, a confirmed deletion and a declined one alike, so the rows
        // are brought in line with the records in each case.
        table->Refresh();
        return;
    }

    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    const int item = ChosenItem(combo);
    // No item chosen, or the unknown stored code still shown: it stays.
    if (item < 0)
        return;
    model->setData(index, combo->currentText(), Qt::EditRole);
    switch (column) {
    case TDeviceslistTable::SpecColumn:
        // The remainder keeps the code below SpecCount: item 2 stores 2, and an item 3 would store
        // 0.
        record.spec = uint32_t(item) % SpecCount;
        break;
    case TDeviceslistTable::ModelColumn: {
        // Guards the remainder below against division by zero when there are no model names.
        const int names = table->deviceNames ? int(table->deviceNames->size()) : 0;
        if (names <= 0)
            break;
        const int m = item % names;
        // Choosing a model switches time synchronisation on, whatever was set before; the user can
        // still turn it off in its own column afterwards.
        record.flags |= TRsDevice::TimeSyncFlag;
        record.modelCode = TRsDevice::FirstModelCode + uint32_t(m);
        // The position of the model also decides the specification: 0 and 1 give 1, 2 and 3 give
        // 0, later ones give 2. Reordering the model names would therefore change what is stored.
        // Item 5 of eight names stores FirstModelCode + 5, spec 2 and modelParam 9; for positions
        // 0 to 3 modelParam keeps its old value.
        if (m <= 1) {
            record.spec = 1;
        } else if (m <= 3) {
            record.spec = 0;
        } else {
            record.spec = 2;
            record.modelParam = m == 4 ? 1 : m == 5 ? 9 : 8;
        }
        break;
    }
    case TDeviceslistTable::TimeSyncColumn:
        // Clears the flag and puts the choice into bit 0, leaving the other flags alone. This
        // needs TimeSyncFlag to be bit 0, and "no" to come before "yes" in the list.
        record.flags = (record.flags & ~TRsDevice::TimeSyncFlag) | (uint32_t(item) % 2);
        break;
    default:
        break;
    }
}

/*
 * Creates, fills and reads back the in-place editors of the Bluetooth device table. For a cell the
 * view asks for createEditor, then setEditorData, then setModelData, and each of these asks the
 * table which record the row shows, because sorting separates row from record. setEditorData
 * registers the loaded value on the editor, and setModelData stores nothing when the editor still
 * holds it. A changed value goes both to the model cell, which the view shows, and to the record,
 * which holds the setting. Rows without a record are left to the stock Qt delegate.
 */
#include "settings/items/TBtdeviceslistTableDelegate.h"

#include "settings/Cp1251.h"
#include "settings/editors/LoadedValue.h"
#include "settings/editors/QtLongLongSpinBox.h"
#include "settings/editors/TMacEditor.h"
#include "settings/editors/TSpinBox.h"
#include "settings/items/EditorRows.h"
#include "settings/items/TBtdeviceslistTable.h"
#include "settings/records/TBtDevice.h"
#include "widgets/TButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <cstring>

namespace {

constexpr int NameBound = 21; // bytes of text the name field takes

// QAbstractSpinBox keeps its line edit protected, so it is looked up by type among the children. A
// widget without one is left as it is.
void LeaveTextUnselected(QWidget* spin)
{
    if (auto* edit = spin->findChild<QLineEdit*>())
        edit->deselect();
}

} // namespace

TBtdeviceslistTableDelegate::TBtdeviceslistTableDelegate(TBtdeviceslistTable* table, QObject* parent)
    : QStyledItemDelegate(parent), table(table)
{
}

QWidget* TBtdeviceslistTableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                   const QModelIndex& index) const
{
    // After sorting, the row position is no longer the record number, so the table translates it.
    // A negative answer means that the row shows no record.
    const int record = table->RecordOfRow(index.row());
    if (record < 0)
        return QStyledItemDelegate::createEditor(parent, option, index);

    switch (index.column()) {
    case TBtdeviceslistTable::MacColumn: {
        auto* editor = new TMacEditor(parent);
        // Queued, so Refresh runs from the event loop once the editor's signal has returned, and
        // not while the editor is still handling it.
        connect(editor, &TMacEditor::editingFinished, table, &TBtdeviceslistTable::Refresh, Qt::QueuedConnection);
        return editor;
    }
    case TBtdeviceslistTable::NameColumn: {
        auto* combo = new QComboBox(parent);
        // The order of the items matters: setModelData turns the chosen position, not the text,
        // into a model number.
        combo->addItems(table->DeviceNames());
        return combo;
    }
    case TBtdeviceslistTable::ConnectionColumn: {
        auto* combo = new QComboBox(parent);
        // The position of an item is also its stored value, so the list has to keep its order.
        combo->addItems(table->NoYes());
        return combo;
    }
    case TBtdeviceslistTable::ZoneColumn: {
        auto* spin = new TSpinBox(parent);
        // The zone is stored in 16 bits. This range lets the cast in setModelData keep every value
        // the editor accepts.
        spin->setRange(0, 65535);
        return spin;
    }
    case TBtdeviceslistTable::SerialColumn: {
        auto* spin = new QtLongLongSpinBox(parent);
        // The upper end is the largest unsigned 32-bit number, which a spin box based on int
        // cannot hold; hence the 64-bit editor.
        spin->setRange(0, 4294967295LL);
        return spin;
    }
    case TBtdeviceslistTable::DeleteColumn: {
        auto* button = new TButton(tr(""), TButton::Delete, ":/qrc/icons/delete_default.png",
                                   ":/qrc/icons/delete_pressed.png", ":/qrc/icons/delete_hover.png",
                                   ":/qrc/icons/delete_disabled.png", parent);
        // The button stays with its record's row wherever sorting moves it.
        TBtdeviceslistTable* owner = table;
        // The queued call may run after the view has dropped the button. The guarded pointer is
        // then null and the table is passed in place of the button's parent.
        QPointer<QWidget> source(button);
        // The lambda captures the record number, not the row, so a later sort cannot redirect the
        // deletion. With the table as context object, Qt drops the call if the table is destroyed
        // first.
        connect(
            button, &QPushButton::clicked, owner,
            [owner, record, source]() { owner->DeleteRecord(record, source ? source->parentWidget() : owner); },
            Qt::QueuedConnection);
        return button;
    }
    default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void TBtdeviceslistTableDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The button shows no cell data and acts through its click alone, so there is nothing to load.
    if (index.column() == TBtdeviceslistTable::DeleteColumn)
        return;
    if (table->RecordOfRow(index.row()) < 0) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }

    switch (index.column()) {
    case TBtdeviceslistTable::MacColumn:
        if (auto* mac = qobject_cast<TMacEditor*>(editor)) {
            mac->SetMacText(index.data().toString());
            // setModelData depends on this call to tell an edited cell from one merely visited, so
            // every branch that fills an editor here makes it.
            RememberLoadedValue(mac, index.data(Qt::EditRole));
            return;
        }
        break;
    case TBtdeviceslistTable::NameColumn:
    case TBtdeviceslistTable::ConnectionColumn:
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Loaded by what the record holds, not by the shown text.
            const TBtDevice* device = table->Record(table->RecordOfRow(index.row()));
            // An item of -1 stands for no choice. setModelData follows the same rule and stores
            // nothing for a negative item.
            LoadChoiceEditor(combo, device ? table->ChoiceItem(*device, index.column()) : -1, index.data().toString());
            RememberLoadedValue(combo, index.data(Qt::EditRole));
            return;
        }
        break;
    case TBtdeviceslistTable::ZoneColumn:
        if (auto* spin = qobject_cast<TSpinBox*>(editor)) {
            spin->setValue(index.data(Qt::EditRole).toInt());
            LeaveTextUnselected(spin);
            RememberLoadedValue(spin, index.data(Qt::EditRole));
            return;
        }
        break;
    case TBtdeviceslistTable::SerialColumn:
        if (auto* spin = qobject_cast<QtLongLongSpinBox*>(editor)) {
            spin->setValue(index.data(Qt::EditRole).toLongLong());
            LeaveTextUnselected(spin);
            RememberLoadedValue(spin, index.data(Qt::EditRole));
            return;
        }
        break;
    default:
        break;
    }
    // Reached by columns without an editor of their own, and when the editor is not of the type
    // its column expects.
    QStyledItemDelegate::setEditorData(editor, index);
}

void TBtdeviceslistTableDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                               const QModelIndex& index) const
{
    if (index.column() == TBtdeviceslistTable::DeleteColumn)
        return;
    const int record = table->RecordOfRow(index.row());
    TBtDevice* r = table->Record(record);
    // Without a record there is no setting to change, so only the model cell is written.
    if (!r) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // The delegate may commit before the spin box has seen its own focus-out.
    if (auto* spin = qobject_cast<QtLongLongSpinBox*>(editor))
        spin->ReadTypedText();
    // Leaving an editor unchanged keeps the record as it is. A row that
    // "Добавить" revealed and that still holds no address goes again.
    if (!EditorValueChanged(editor)) {
        if (index.column() == TBtdeviceslistTable::MacColumn)
            table->Refresh();
        return;
    }

    switch (index.column()) {
    case TBtdeviceslistTable::MacColumn:
        if (auto* mac = qobject_cast<TMacEditor*>(editor)) {
            // The parsed bytes go into the editor's own buffer first and are then copied into
            // three 16-bit words, the form in which the record keeps the address. Copying with
            // memcpy avoids reading a byte array through a pointer to a wider type.
            const TMacEditor::TMac typed = TMacEditor::TextToMac(mac->text());
            std::memcpy(mac->mac, typed.data(), sizeof mac->mac);
            uint16_t words[3];
            std::memcpy(words, mac->mac, sizeof words);
            // An address of zero means none. A nonzero address is stored at once, and so is zero
            // over zero, which loses nothing. Only zero typed over an existing address fails both
            // tests and leads to the question below.
            if (MacToUint64(words) != 0 || MacToUint64(r->mac) == 0) {
                std::memcpy(r->mac, words, sizeof words);
                model->setData(index, TMacEditor::MacToText(mac->mac), Qt::EditRole);
            } else {
                // The box runs its own event loop, in which the view may
                // close and delete the editor.
                QPointer<TMacEditor> guarded(mac);
                // A persistent index follows its cell if rows move while the box is open, and
                // turns invalid if the row is removed.
                const QPersistentModelIndex cell(index);
                if (TBtdeviceslistTable::ConfirmDelete(record, table)) {
                    // Only the address goes; the rest of the record comes
                    // back with the next "add" on this record.
                    std::memset(r->mac, 0, sizeof r->mac);
                } else if (guarded && cell.isValid()) {
                    // The cell has not been written on this path, so it still has the old address
                    // to put back into the editor.
                    guarded->SetMacText(cell.data().toString());
                }
            }
            table->Refresh();
            return;
        }
        break;
    case TBtdeviceslistTable::NameColumn:
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const QStringList& names = table->DeviceNames();
            const int chosen = ChosenItem(combo);
            if (chosen < 0 || names.isEmpty())
                return; // nothing chosen: the record keeps its model
            model->setData(index, combo->currentText(), Qt::EditRole);
            // The remainder keeps the model number below ModelCount however long the list is: item
            // ModelCount would give model 0 again.
            const int m = chosen % TBtdeviceslistTable::ModelCount;
            // The record takes the table's field text for the model, which is looked up separately
            // from the text shown in the combo box.
            StoreCp1251Field(table->NameFieldText(m), r->name, NameBound);
            // The last byte is forced to zero, so that a reader stopping at the terminator stays
            // inside the field even when the text fills it.
            r->name[sizeof r->name - 1] = 0;
            return;
        }
        break;
    case TBtdeviceslistTable::ConnectionColumn:
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const int chosen = ChosenItem(combo);
            if (chosen < 0)
                return; // nothing chosen: the stored value stays
            model->setData(index, combo->currentText(), Qt::EditRole);
            // Item 0 stores 0 and item 1 stores 1; the remainder keeps the stored word to these
            // two values.
            r->connection = uint16_t(chosen % 2);
            return;
        }
        break;
    case TBtdeviceslistTable::ZoneColumn:
        if (auto* spin = qobject_cast<TSpinBox*>(editor)) {
            const int v = spin->value();
            model->setData(index, v, Qt::EditRole);
            r->zoneId = uint16_t(v);
            return;
        }
        break;
    case TBtdeviceslistTable::SerialColumn:
        if (auto* spin = qobject_cast<QtLongLongSpinBox*>(editor)) {
            spin->ReadTypedText();
            const qlonglong v = spin->value();
            model->setData(index, v, Qt::EditRole);
            // The editor's range already fits 32 bits, so the mask changes no value in range:
            // 4294967295 is stored as 0xFFFFFFFF.
            r->serialNumber = uint32_t(quint64(v) & 0xFFFFFFFFu);
            return;
        }
        break;
    default:
        break;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

/*
 * Presents the 30 device records as a sortable table that edits them in place. Refresh copies
 * records into the model, finding each row by the record number kept in column 0. A record with a
 * zero Mac address counts as empty and its row is hidden, so adding a device reveals such a row
 * and deleting one zeroes the record. Model names are stored as text with a code, which
 * NameFieldText builds and ModelPosition matches back.
 */
#include "settings/items/TBtdeviceslistTable.h"

#include "settings/Cp1251.h"
#include "settings/editors/TMacEditor.h"
#include "settings/items/EditorRows.h"
#include "settings/items/TBtdeviceslistTableDelegate.h"
#include "settings/records/TBtDevice.h"
#include "widgets/TOpenBoxes.h"

#include <QEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QStandardItem>

#include <cstring>

namespace {

// Model codes stored after the model name, by position in the name list.
// Several models share a code; the stored name tells them apart.
constexpr int ModelCodes[TBtdeviceslistTable::ModelCount] = {
    0, 8, 9, 10, 11, 12, 13, 14, 15, 16, 28, 25, 29, 36, 8, 10, 15, 15, 15,
};

// Bytes of text the name field takes before its closing NUL; names longer
// than LongestBareName get no code appended.
constexpr int NameFieldBound = 21;
// 18 characters, a comma and a two-digit code fill exactly the 21 of the field; from 19 on, the
// end of such a code would be cut off.
constexpr int LongestBareName = 18;

constexpr int ColumnWidths[TBtdeviceslistTable::ColumnCount] = {100, 160, 220, 120, 100, 120, 50};
constexpr int RowHeight = 48;

QString MacText(const TBtDevice& device)
{
    uint8_t bytes[6];
    std::memcpy(bytes, device.mac, sizeof bytes);
    return TMacEditor::MacToText(bytes);
}

} // namespace

TBtdeviceslistTable::TBtdeviceslistTable(TBtDevice* devices, bool zoneColumn, const QStringList* deviceNames,
                                         QWidget* parent)
    : QTableView(parent)
    , devices(devices)
    , deviceNames(deviceNames)
    , noYes{tr("Нет"), tr("Да")}
    , delegate(new TBtdeviceslistTableDelegate(this, this))
{
    setModel(&model);
    model.setHorizontalHeaderLabels({tr("№ прибора"), tr("Mac-адрес"), tr("Наименование"), tr("Соединение"),
                                     tr("ID зоны"), tr("Серийный номер"), tr("")});
    // Must precede the loop below, because openPersistentEditor asks the delegate for each row's
    // delete button.
    setItemDelegate(delegate);

    // Rows carry no picture.
    setIconSize(QSize(0, 0));

    for (int i = 0; i < RecordCount; ++i) {
        QList<QStandardItem*> items;
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QStandardItem();
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
            // The record number is the key that ties row to record, so the user must not be able
            // to edit it.
            if (column != NumberColumn)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            items.append(item);
        }
        // The record number ties the row to its record for good, whatever
        // order the rows are sorted into later.
        items[NumberColumn]->setData(i, Qt::EditRole);
        model.appendRow(items);
        openPersistentEditor(model.index(i, DeleteColumn));
        setRowHeight(i, RowHeight);
    }

    // Hidden columns still exist in the model and Refresh fills them, so column numbers are the
    // same with and without zones.
    if (!zoneColumn)
        hideColumn(ZoneColumn);
    hideColumn(SerialColumn);

    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    for (int column = 0; column < ColumnCount; ++column)
        setColumnWidth(column, ColumnWidths[column]);
    setSortingEnabled(true);
    sortByColumn(NumberColumn, Qt::AscendingOrder);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::NoFocus);
    installEventFilter(this);

    // Needs the rows made above, since it looks each one up by its record number.
    Refresh();
}

TBtdeviceslistTable::~TBtdeviceslistTable() = default;

int TBtdeviceslistTable::ModelCode(int position)
{
    return position >= 0 && position < ModelCount ? ModelCodes[position] : 0;
}

const QStringList& TBtdeviceslistTable::DeviceNames() const
{
    static const QStringList none;
    return deviceNames ? *deviceNames : none;
}

// A ten-character name at position 1 becomes the name followed by ",8". Names over 18 characters
// stand alone and are cut at 21. ModelPosition compares against this very text, so a change here
// makes names already stored unrecognised.
QString TBtdeviceslistTable::NameFieldText(int position) const
{
    QString text = DeviceNames().value(position);
    if (text.size() <= LongestBareName)
        text += QStringLiteral(",%1").arg(ModelCode(position));
    return text.left(NameFieldBound);
}

int TBtdeviceslistTable::ModelPosition(const TBtDevice& device) const
{
    const QString stored = Cp1251FieldToString(device.name);
    // Compares name and code together, because positions 8, 16, 17 and 18 all carry code 15. The
    // loop ends at the shorter of the name list and the code table.
    for (int position = 0; position < DeviceNames().size() && position < ModelCount; ++position) {
        if (NameFieldText(position) == stored)
            return position;
    }
    return -1;
}

int TBtdeviceslistTable::ChoiceItem(const TBtDevice& device, int column) const
{
    switch (column) {
    case NameColumn:
        return ModelPosition(device);
    case ConnectionColumn:
        // The stored value is itself the index into the No/Yes list; from 2 up it selects nothing.
        return device.connection < 2 ? int(device.connection) : -1;
    default:
        return -1;
    }
}

// Gives -1 both for a row outside the model and for a number cell without a valid record number,
// so callers need only one test.
int TBtdeviceslistTable::RecordOfRow(int row) const
{
    if (row < 0 || row >= model.rowCount())
        return -1;
    bool ok = false;
    const int record = model.index(row, NumberColumn).data(Qt::EditRole).toInt(&ok);
    return ok && record >= 0 && record < RecordCount ? record : -1;
}

int TBtdeviceslistTable::RowOfRecord(int record) const
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (RecordOfRow(row) == record)
            return row;
    }
    return -1;
}

TBtDevice* TBtdeviceslistTable::Record(int record) const
{
    return devices && record >= 0 && record < RecordCount ? &devices[record] : nullptr;
}

void TBtdeviceslistTable::Refresh()
{
    if (!devices)
        return;
    for (int j = 0; j < RecordCount; ++j) {
        // Looked up anew for each record, because the user may have sorted the rows in another
        // order.
        const int row = RowOfRecord(j);
        if (row < 0)
            continue;
        const TBtDevice& device = devices[j];
        model.setData(model.index(row, MacColumn), MacText(device), Qt::EditRole);
        model.setData(model.index(row, ZoneColumn), int(device.zoneId), Qt::EditRole);
        // A name that matches no model is shown as its stored text, so the user still sees what
        // the record holds.
        const int name = ModelPosition(device);
        model.setData(model.index(row, NameColumn),
                      name >= 0 ? DeviceNames().at(name) : UnknownChoiceText(Cp1251FieldToString(device.name)),
                      Qt::EditRole);
        model.setData(model.index(row, SerialColumn), qlonglong(device.serialNumber), Qt::EditRole);
        model.setData(model.index(row, ConnectionColumn),
                      ChoiceText(noYes, ChoiceItem(device, ConnectionColumn), device.connection), Qt::EditRole);
        // The address alone decides visibility; a record with a name but a zero address stays
        // hidden.
        setRowHidden(row, MacToUint64(device.mac) == 0);
    }
}

void TBtdeviceslistTable::ShowError(const QString&)
{
}

void TBtdeviceslistTable::ResetState()
{
}

QWidget* TBtdeviceslistTable::Widget()
{
    return this;
}

void TBtdeviceslistTable::AddDevice()
{
    if (!devices)
        return;
    // The lowest empty record is taken, so a gap left by a deletion is filled first. With all 30
    // in use nothing happens.
    int record = -1;
    for (int j = 0; j < RecordCount; ++j) {
        if (MacToUint64(devices[j].mac) == 0) {
            record = j;
            break;
        }
    }
    if (record < 0)
        return;

    // Sorting moves rows, so it comes before the row lookup. Number order puts the new row at its
    // record's place.
    setSortingEnabled(true);
    sortByColumn(NumberColumn, Qt::AscendingOrder);
    const int row = RowOfRecord(record);
    if (row < 0)
        return;
    // Only the row is revealed; the record stays empty until an address is written, and a Refresh
    // before that hides the row again.
    setRowHidden(row, false);
    setFocus(Qt::OtherFocusReason);
    const QModelIndex cell = model.index(row, MacColumn);
    setCurrentIndex(cell);
    scrollTo(cell, QAbstractItemView::PositionAtTop);
    edit(cell);
}

bool TBtdeviceslistTable::ConfirmDelete(int record, QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QString(), tr("Удалить запись?"), QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setInformativeText(tr("Удалить запись №%1").arg(record));
    // No is the default, so pressing Enter without reading keeps the record.
    box.setDefaultButton(QMessageBox::No);
    return TOpenBoxes::Exec(box) == QMessageBox::Yes;
}

void TBtdeviceslistTable::DeleteRecord(int record, QWidget* boxParent)
{
    TBtDevice* device = Record(record);
    if (!device)
        return;
    if (!ConfirmDelete(record, boxParent ? boxParent : this))
        return;
    // Zeroing clears the address too, so Refresh hides the row and AddDevice can reuse the record.
    // Later records do not move up: deleting record 3 leaves record 4 as number 4.
    std::memset(device, 0, sizeof(TBtDevice));
    Refresh();
}

bool TBtdeviceslistTable::eventFilter(QObject* watched, QEvent* event)
{
    // The table never keeps the keyboard focus; its editors take it.
    if (watched == this && event->type() == QEvent::FocusIn)
        clearFocus();
    return QTableView::eventFilter(watched, event);
}

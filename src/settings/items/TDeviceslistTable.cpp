/*
 * Presents the slave list as a table with one permanent row per record, where unused records are
 * merely hidden. Refresh copies the records into the model, and the delegate supplies the editors
 * and delete buttons. Row and record numbers differ once the user sorts, so RecordNumberOfRow and
 * RowOfRecord translate between them through the number column. Code that changes a record
 * directly has to call Refresh afterwards, as OnDeleteClicked does, or the view keeps showing the
 * old values.
 */
#include "settings/items/TDeviceslistTable.h"

#include "settings/Cp1251.h"
#include "settings/items/EditorRows.h"
#include "settings/items/TDeviceslistTableDelegate.h"
#include "settings/records/TRsDevice.h"
#include "settings/records/TSpecification.h"
#include "widgets/TOpenBoxes.h"

#include <QEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QStandardItem>

namespace {

constexpr int SpecCount = 3;
constexpr int RowHeight = 48;
// The widths stand in the order of the Column values; an entry left out would become zero.
constexpr int ColumnWidths[TDeviceslistTable::ColumnCount] = {150, 150, 350, 350, 150, 150, 50};

// The state the delete button leaves a record in.
constexpr TRsDevice DeletedRecord{0, 0, 0, 20, 0, 1};

} // namespace

TDeviceslistTable::TDeviceslistTable(TRsDevice* devices, bool cloudFlag, const QStringList* deviceNames,
                                     QWidget* parent)
    : QTableView(parent), devices(devices),
      // The specifications lie directly after the list in the block.
      specs(reinterpret_cast<TSpecification*>(reinterpret_cast<char*>(devices)
                                              + sizeof(TRsDevice) * TRsDevice::ListSize)),
      cloudFlag(cloudFlag), deviceNames(deviceNames), delegate(nullptr)
{
    noYes << tr("Нет") << tr("Да");
    delegate = new TDeviceslistTableDelegate(this);
    setModel(&model);

    model.setHorizontalHeaderLabels({tr("№ прибора"), tr("Slave Id"), tr("Cпецификация"), tr("Тип прибора"),
                                     tr("Синхр.времени"), tr("ID зоны"), tr("")});
    // This has to come before the loop, because openPersistentEditor asks the delegate for the
    // delete button at once.
    setItemDelegate(delegate);

    for (int i = 0; i < TRsDevice::ListSize; ++i) {
        QList<QStandardItem*> items;
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QStandardItem;
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
            if (column != NumberColumn)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            items.append(item);
        }
        // The number is set before the row joins the model, so the row can already be matched to
        // its record when its button is created.
        items[NumberColumn]->setData(i, Qt::EditRole);
        model.appendRow(items);
        openPersistentEditor(model.index(i, DeleteColumn));
        setRowHeight(i, RowHeight);
    }

    // Either the specification and time sync columns or the model and zone columns are shown.
    // Refresh fills the hidden ones too.
    if (cloudFlag) {
        hideColumn(SpecColumn);
        hideColumn(TimeSyncColumn);
    } else {
        hideColumn(ModelColumn);
        hideColumn(ZoneColumn);
    }

    verticalHeader()->hide();
    horizontalHeader()->show();
    horizontalHeader()->setHighlightSections(false);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    for (int column = 0; column < ColumnCount; ++column)
        setColumnWidth(column, ColumnWidths[column]);

    setSortingEnabled(true);
    // Enabling sorting already sorts by whatever the header indicates, so the order by record
    // number is requested explicitly afterwards.
    sortByColumn(NumberColumn, Qt::AscendingOrder);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::NoFocus);
    // The table filters its own events, which lets eventFilter see a focus-in before the view
    // handles it.
    installEventFilter(this);

    Refresh();
}

TDeviceslistTable::~TDeviceslistTable()
{
    // The model is a member and goes before the view's own teardown: let
    // the view drop its editors and indexes while the model still exists.
    setModel(nullptr);
}

// A row outside the model, a cell without a number and a number outside the list all give -1. Any
// other result can therefore index the device list directly.
int TDeviceslistTable::RecordNumberOfRow(int row) const
{
    if (row < 0 || row >= model.rowCount())
        return -1;
    bool ok = false;
    const int record = model.index(row, NumberColumn).data(Qt::EditRole).toInt(&ok);
    if (!ok || record < 0 || record >= TRsDevice::ListSize)
        return -1;
    return record;
}

TRsDevice* TDeviceslistTable::RecordOfRow(int row) const
{
    const int record = RecordNumberOfRow(row);
    return record < 0 ? nullptr : &devices[record];
}

int TDeviceslistTable::RowOfRecord(int record) const
{
    // Rows are sorted by record number nearly always: try the direct row first.
    if (RecordNumberOfRow(record) == record)
        return record;
    // Needed once another column sets the order: record 4 may then sit in row 0. A record number
    // that no row carries ends in -1.
    for (int row = 0; row < model.rowCount(); ++row) {
        if (RecordNumberOfRow(row) == record)
            return row;
    }
    return -1;
}

int TDeviceslistTable::ChoiceItem(const TRsDevice& device, int column) const
{
    switch (column) {
    case SpecColumn:
        return device.spec < uint32_t(SpecCount) ? int(device.spec) : -1;
    case ModelColumn: {
        const uint32_t item = device.modelCode - TRsDevice::FirstModelCode;
        const int names = deviceNames ? int(deviceNames->size()) : 0;
        // The lower bound is tested separately because the subtraction wraps for smaller codes.
        // With three names, the first three codes give items 0 to 2 and the next gives -1; without
        // names every code gives -1.
        return device.modelCode >= TRsDevice::FirstModelCode && item < uint32_t(names) ? int(item) : -1;
    }
    case TimeSyncColumn:
        // The masked bit itself serves as the item number, which works as long as the flag is the
        // lowest bit: 0 selects the first item and 1 the second.
        return int(device.flags & TRsDevice::TimeSyncFlag);
    default:
        return -1;
    }
}

void TDeviceslistTable::Refresh()
{
    // The names are read again each time, so a renamed specification appears with the next
    // refresh.
    specNames.clear();
    for (int i = 0; i < SpecCount; ++i)
        specNames << Cp1251FieldToString(specs[i].deviceName);

    for (int i = 0; i < TRsDevice::ListSize; ++i) {
        const int row = RowOfRecord(i);
        if (row < 0)
            continue;
        const TRsDevice& device = devices[i];
        model.setData(model.index(row, NumberColumn), i, Qt::EditRole);
        model.setData(model.index(row, SlaveIdColumn), uint(device.slaveId), Qt::EditRole);
        model.setData(model.index(row, SpecColumn), ChoiceText(specNames, ChoiceItem(device, SpecColumn), device.spec),
                      Qt::EditRole);
        model.setData(model.index(row, ModelColumn),
                      ChoiceText(deviceNames ? *deviceNames : QStringList(), ChoiceItem(device, ModelColumn),
                                 device.modelCode),
                      Qt::EditRole);
        model.setData(model.index(row, TimeSyncColumn), noYes.at(int(device.flags & TRsDevice::TimeSyncFlag)),
                      Qt::EditRole);
        model.setData(model.index(row, ZoneColumn), uint(device.zoneId), Qt::EditRole);
        // Visibility follows from the slave id alone, so clearing the id and refreshing is enough
        // to take a row off the screen.
        setRowHidden(row, device.slaveId == 0);
    }
}

void TDeviceslistTable::ShowError(const QString&)
{
}

void TDeviceslistTable::ResetState()
{
}

QWidget* TDeviceslistTable::Widget()
{
    return this;
}

// Nothing is written to the record here. It counts as used only once a nonzero slave id is stored
// in it, and until then the next Refresh hides the row again. When the list is full, the call does
// nothing.
void TDeviceslistTable::AddDevice()
{
    int record = -1;
    for (int i = 0; i < TRsDevice::ListSize; ++i) {
        if (devices[i].slaveId == 0) {
            record = i;
            break;
        }
    }
    if (record < 0)
        return;

    setSortingEnabled(true);
    // Sorting comes before the row lookup, since a later sort would move the record away from the
    // row found.
    sortByColumn(NumberColumn, Qt::AscendingOrder);
    const int row = RowOfRecord(record);
    if (row < 0)
        return;
    // The record is still empty, so its row is hidden and has to be shown before its cell can be
    // scrolled to and edited.
    showRow(row);
    setFocus(Qt::OtherFocusReason);
    const QModelIndex cell = model.index(row, SlaveIdColumn);
    setCurrentIndex(cell);
    scrollTo(cell, QAbstractItemView::PositionAtTop);
    edit(cell);
}

bool TDeviceslistTable::ConfirmDelete(QWidget* parent, int record)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setText(tr("Удалить запись?"));
    box.setInformativeText(tr("Удалить запись №%1").arg(record));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // With No as the default button, pressing Enter alone deletes nothing.
    box.setDefaultButton(QMessageBox::No);
    return TOpenBoxes::Exec(box) == QMessageBox::Yes;
}

// The persistent index follows the button's row through sorting, so its current row is right at
// the time of the click.
void TDeviceslistTable::OnDeleteClicked(const QPersistentModelIndex& index, QWidget* boxParent)
{
    if (!index.isValid())
        return;
    // The record number is settled before the question opens, so the answer applies to the record
    // named in the box even if the rows move meanwhile.
    const int record = RecordNumberOfRow(index.row());
    if (record < 0)
        return;
    if (!ConfirmDelete(boxParent ? boxParent : this, record))
        return;
    // The whole record is replaced, so no setting of the deleted slave carries over to one added
    // later in its place.
    devices[record] = DeletedRecord;
    Refresh();
}

bool TDeviceslistTable::eventFilter(QObject* watched, QEvent* event)
{
    // The table never keeps the keyboard focus; its editors take it.
    if (watched == this && event->type() == QEvent::FocusIn)
        clearFocus();
    return QTableView::eventFilter(watched, event);
}

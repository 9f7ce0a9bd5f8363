/*
 * Edits one Modbus request as four dependent tree rows: function, address, data type and count.
 * The function and type decide which rows and list items are open, so after an accepted edit
 * SetModelData calls UpdateView, which lets FitRequestSpec adjust the record and then redraws the
 * rows from it. Number editors load from the row, while choice editors load from the record. A
 * second, read-only request may be attached through SetHeld; it affects the title row's mark and
 * tool tips but not the edited values.
 */
#include "settings/items/TRequestItem.h"

#include "settings/editors/TSpinBox.h"
#include "settings/items/EditorRows.h"
#include "settings/records/FitRequestSpec.h"
#include "settings/records/TModbusRequestSpec.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

// Function codes in the order of the function list.
constexpr int32_t FunctionCodes[] = {TModbusRequestSpec::ReadDiscreteInputs, TModbusRequestSpec::ReadHoldingRegisters,
                                     TModbusRequestSpec::ReadInputRegisters,
                                     TModbusRequestSpec::WriteHoldingRegisters};
constexpr int FunctionCount = int(sizeof(FunctionCodes) / sizeof(FunctionCodes[0]));

// The role through which a combo box's own item model keeps item flags.
constexpr int ComboItemFlagsRole = Qt::UserRole - 1;

// A null parentItem makes the node a top-level row of the tree. Either constructor attaches the
// item at once, so its parent or the tree owns it.
QTreeWidgetItem* NewNode(QTreeWidgetItem* parentItem, QTreeWidget* tree, const QString& title)
{
    const QStringList texts{title, QString()};
    if (parentItem)
        return new QTreeWidgetItem(parentItem, texts);
    return new QTreeWidgetItem(tree, texts);
}

void Disable(QTreeWidgetItem* row)
{
    // Clears the enabled flag alone and leaves the row's other flags as they are.
    row->setFlags(row->flags() & ~Qt::ItemIsEnabled);
}

void LoadSpin(TSpinBox* spin, const QModelIndex& index)
{
    // Read as 64 bits so that a large unsigned value is clamped, not wrapped: 4294967295 in the
    // address row opens as 65535, whereas a cast to int first would give -1 and open as 0.
    const qlonglong value = index.data(Qt::EditRole).toLongLong();
    spin->setValue(int(std::clamp<qlonglong>(value, spin->minimum(), spin->maximum())));
    // The spin box's line edit has no public accessor, so it is looked up as a child widget.
    if (auto* edit = spin->findChild<QLineEdit*>())
        edit->deselect();
}

} // namespace

TRequestItem::TRequestItem(TModbusRequestSpec* request, const QString& title, QTreeWidgetItem* parentItem,
                           QTreeWidget* tree)
    : TSettingsItemsGroup(NewNode(parentItem, tree, title), tree), parentItem(parentItem), request(request)
{
    // Functions must stand in the order of FunctionCodes, which turns an item into its code. Data
    // types have no such table: the position in the list is itself the stored code, so inserting
    // or moving a name would change what existing records mean.
    functions << tr("Чтение дискретных входов (2)") << tr("Чтение holding-регистров (3)")
              << tr("Чтение input-регистров (4)") << tr("Запись holding-регистров (16)");
    // Type names are the instrument's own and are not translated.
    dataTypes << tr("Не выполнять") << QStringLiteral("UINT16") << QStringLiteral("INT16")
              << QStringLiteral("INT16D10") << QStringLiteral("INT16D100") << QStringLiteral("UINT32")
              << QStringLiteral("INT32") << QStringLiteral("FLOAT32") << QStringLiteral("BIT")
              << QStringLiteral("TIME") << QStringLiteral("TIMEISO");

    const QString labels[RowCount] = {
        tr("Функция Modbus"),
        tr("Адрес данных"),
        tr("Тип данных"),
        tr("Количество регистров"),
    };
    for (int i = 0; i < RowCount; ++i)
        rows[i] = new QTreeWidgetItem(node, QStringList{labels[i], QString()});
}

// The position is not the code: writing holding registers, code 16 by its label, is the last of
// four entries and gives 3.
int TRequestItem::FunctionPosition(int32_t function)
{
    for (int i = 0; i < FunctionCount; ++i) {
        if (FunctionCodes[i] == function)
            return i;
    }
    return -1;
}

int TRequestItem::DataTypePosition(int32_t dataType)
{
    // Position and code are the same number here, so a range check is enough. Negative codes and
    // those from DataTypeCount up give -1.
    return dataType >= 0 && dataType < TModbusRequestSpec::DataTypeCount ? int(dataType) : -1;
}

void TRequestItem::SetHeld(const TModbusRequestSpec* held)
{
    // Just the pointer is kept, and its fields are read anew at each ShowHeld. Passing null takes
    // the mark away.
    this->held = held;
    ShowHeld();
}

// Only the mark: the title row's second column and both its tool tips. A
// mark that goes leaves nothing of itself behind.
void TRequestItem::ShowHeld()
{
    if (!held) {
        node->setIcon(1, QIcon());
        node->setText(1, QString());
        node->setToolTip(0, QString());
        node->setToolTip(1, QString());
        return;
    }
    node->setIcon(1, QIcon(QStringLiteral(":/qrc/icons/alert.png")));
    node->setText(1, tr("В шлюзе иначе"));
    // Each field under its row's own name, in the rows' order.
    const QString values[RowCount] = {
        ChoiceText(functions, FunctionPosition(held->function), held->function),
        QString::number(held->dataAddress),
        ChoiceText(dataTypes, DataTypePosition(held->dataType), held->dataType),
        QString::number(held->registerCount),
    };
    QStringList lines{tr("В шлюзе:")};
    // The two-argument arg() fills both places in one pass, so a percent sign inside a row name or
    // value is not taken for a placeholder.
    for (int i = 0; i < RowCount; ++i)
        lines << QStringLiteral("%1: %2").arg(rows[i]->text(0), values[i]);
    const QString tip = lines.join(QLatin1Char('\n'));
    node->setToolTip(0, tip);
    node->setToolTip(1, tip);
}

void TRequestItem::UpdateView()
{
    SetState(true, true, QIcon(QString()), QString());
    node->setExpanded(true);

    // This may change the record, so it has to run before the rows are locked and filled below;
    // otherwise they would show the values from before the correction.
    FitRequestSpec(request);
    ShowHeld();
    // Tested before the function on purpose: a request that is not executed and reads discrete
    // inputs would otherwise fall into the next branch, which locks the type row and leaves no way
    // to switch the request on.
    if (request->dataType == TModbusRequestSpec::NotExecuted) {
        // The type row stays editable so that a type can be chosen again.
        Disable(rows[FunctionRow]);
        Disable(rows[AddressRow]);
        Disable(rows[CountRow]);
    } else if (request->function == TModbusRequestSpec::ReadDiscreteInputs) {
        Disable(rows[DataTypeRow]);
    } else if (request->function == TModbusRequestSpec::WriteHoldingRegisters) {
        // CreateEditor allows a write just the TIME type, and SetModelData holds its count at 2,
        // so neither row has anything to choose.
        Disable(rows[DataTypeRow]);
        Disable(rows[CountRow]);
    }

    rows[FunctionRow]->setText(1, ChoiceText(functions, FunctionPosition(request->function), request->function));
    rows[AddressRow]->setData(1, Qt::DisplayRole, uint(request->dataAddress));
    rows[DataTypeRow]->setText(1, ChoiceText(dataTypes, DataTypePosition(request->dataType), request->dataType));
    rows[CountRow]->setData(1, Qt::DisplayRole, uint(request->registerCount));
}

QWidget* TRequestItem::CreateEditor(QWidget* parent, const QModelIndex& index) const
{
    switch (index.row()) {
    case FunctionRow: {
        auto* combo = new QComboBox(parent);
        combo->addItems(functions);
        return combo;
    }
    case AddressRow: {
        auto* spin = new TSpinBox(parent);
        // A Modbus data address is 16 bits wide, hence 0 to 65535, although the record keeps it in
        // a wider field.
        spin->setRange(0, MaxDataAddress);
        return spin;
    }
    case DataTypeRow: {
        auto* combo = new QComboBox(parent);
        combo->addItems(dataTypes);
        QAbstractItemModel* items = combo->model();
        for (int i = 0; i < items->rowCount(); ++i) {
            bool allowed;
            // The loop index is compared with type codes directly, as both are the same number.
            // Discrete inputs allow "not executed" and BIT, a write allows TIME, and the register
            // reads allow everything except BIT.
            if (request->function == TModbusRequestSpec::ReadDiscreteInputs)
                allowed = i == TModbusRequestSpec::NotExecuted || i == TModbusRequestSpec::Bit;
            else if (request->function == TModbusRequestSpec::WriteHoldingRegisters)
                allowed = i == TModbusRequestSpec::Time;
            else
                allowed = i != TModbusRequestSpec::Bit;
            // An item that is not allowed stays in the list without flags, so positions still
            // equal codes and the item chosen can be stored as it is.
            const Qt::ItemFlags flags =
                allowed ? Qt::ItemFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::ItemFlags(Qt::NoItemFlags);
            items->setData(items->index(i, 0), int(flags), ComboItemFlagsRole);
        }
        return combo;
    }
    case CountRow: {
        auto* spin = new TSpinBox(parent);
        spin->setRange(1, int(TModbusRequestSpec::MaxRegisterCount));
        return spin;
    }
    default:
        return nullptr;
    }
}

bool TRequestItem::SetEditorData(QWidget* editor, const QModelIndex& index) const
{
    ResetBackground();
    switch (index.row()) {
    case AddressRow:
    case CountRow: {
        auto* spin = qobject_cast<TSpinBox*>(editor);
        if (!spin)
            return false;
        LoadSpin(spin, index);
        return true;
    }
    case FunctionRow:
        // A stored function outside the list gives position -1, so the row's present text is
        // handed over as well.
        return LoadChoiceEditor(editor, FunctionPosition(request->function), index.data().toString());
    case DataTypeRow:
        return LoadChoiceEditor(editor, DataTypePosition(request->dataType), index.data().toString());
    default:
        return false;
    }
}

bool TRequestItem::SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    ResetBackground();
    switch (index.row()) {
    case AddressRow:
    case CountRow: {
        // The model goes to the helper because nothing below writes the row for these two cases.
        // Null means the editor was not usable, and the record is left alone.
        auto* spin = StoreSpinBoxEditor(editor, model, index);
        if (!spin)
            return false;
        const int value = spin->value();
        if (index.row() == AddressRow) {
            request->dataAddress = uint32_t(value);
        } else {
            request->registerCount = uint32_t(value);
            // A written TIME fills two registers. If 5 is entered for such a request, the record
            // gets 2, and the UpdateView at the end replaces the 5 in the row.
            if (request->function == TModbusRequestSpec::WriteHoldingRegisters && value != 2
                && request->dataType == TModbusRequestSpec::Time)
                request->registerCount = 2;
        }
        break;
    }
    case FunctionRow:
    case DataTypeRow: {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo)
            return false;
        const int item = ChosenItem(combo);
        // No item chosen: the stored code stays.
        if (item < 0)
            break;
        // This text is provisional: UpdateView rewrites the row from the record, which
        // FitRequestSpec may have changed by then.
        model->setData(index, combo->currentText(), Qt::EditRole);
        // A function item goes through the code table, so item 3 stores the write code; a type
        // item is stored unchanged.
        if (index.row() == FunctionRow)
            request->function = FunctionCodes[item];
        else
            request->dataType = int32_t(item);
        break;
    }
    default:
        return false;
    }
    // `this` is const only toward the delegate; showing the request again
    // applies the corrections that the new value calls for.
    const_cast<TRequestItem*>(this)->UpdateView();
    return true;
}

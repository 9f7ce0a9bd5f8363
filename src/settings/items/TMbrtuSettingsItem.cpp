/*
 * Shows and edits the serial line settings of Modbus RTU as five rows under one title. UpdateView
 * copies the record into the rows; when a cell is edited, CreateEditor makes the widget,
 * SetEditorData fills it and SetModelData writes the result to the row and the record. The choice
 * fields are stored as codes, and each code list runs parallel to a list of texts, so a position
 * in one is a position in the other. The slaveMode flag changes the labels and the range of the
 * response time, not the layout.
 */
#include "settings/items/TMbrtuSettingsItem.h"

#include "settings/items/EditorRows.h"
#include "settings/items/GroupRows.h"
#include "settings/editors/TSpinBox.h"
#include "settings/records/TMbrtuSettings.h"

#include <QComboBox>
#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

// Speed codes start at 3 (9600 baud); codes 0..2 are not used.
const QList<qint64> BaudCodes{3, 4, 5, 6, 7};
// Parallel to the parities texts: the code at a position belongs to the text at the same position,
// so both lists must change together.
const QList<qint64> ParityCodes{0, 1, 2};
// The codes follow 1.0, 0.5, 2.0, 1.5 and not the numeric order, so sorting the texts would store
// wrong stop bits. Item 2, "2.0", stores code 2.
const QList<qint64> StopBitsCodes{0, 1, 2, 3};

} // namespace

// While the base class is being built, slaveMode is the constructor's parameter; the member gets
// its value afterwards. The record is edited in place through the kept pointer and must outlive
// the group.
TMbrtuSettingsItem::TMbrtuSettingsItem(TMbrtuSettings* record, bool slaveMode, QTreeWidget* tree)
    : TSettingsItemsGroup(NewTopLevelTitleRow(tree, slaveMode ? tr("Настройки подключения Modbus Rtu")
                                                      : tr("Настройки опроса Modbus Rtu")),
                          tree),
      record(record), slaveMode(slaveMode)
{
    // Speeds and stop bits are numbers and are not translated.
    baudRates << QStringLiteral("9600") << QStringLiteral("19200") << QStringLiteral("38400")
              << QStringLiteral("57600") << QStringLiteral("115200");
    parities << tr("Нет") << tr("Чёт") << tr("Нечет");
    stopBits << QStringLiteral("1.0") << QStringLiteral("0.5") << QStringLiteral("2.0")
             << QStringLiteral("1.5");

    // The labels must stay in the order of the Row enum, because rows are later addressed by its
    // values.
    const QString labels[RowCount] = {
        tr("Сетевой адрес Modbus"),
        tr("Скорость "),
        tr("Бит чётности последовательного порта"),
        tr("Стоп-биты последовательного порта"),
        slaveMode ? tr("Время ответа на Modbus-запрос, х10мс")
                  : tr("Таймаут ответа на Modbus-запрос, х10мс"),
    };
    for (int i = 0; i < RowCount; ++i)
        rows[i] = NewValueRow(node, labels[i]);
}

void TMbrtuSettingsItem::UpdateView()
{
    SetState(true, true, QIcon(QString()), QString());
    node->setExpanded(true);
    // Stored as a number and not as text, so the cell hands a numeric value to the spin box
    // editor.
    rows[AddressRow]->setData(1, Qt::DisplayRole, uint(record->address));
    // The code itself is passed along with its position, so that a code without a matching text
    // can still be shown.
    rows[BaudRow]->setText(1, ChoiceText(baudRates, ItemOfCode(BaudCodes, record->baudCode), record->baudCode));
    rows[ParityRow]->setText(1, ChoiceText(parities, ItemOfCode(ParityCodes, record->parity), record->parity));
    rows[StopBitsRow]->setText(1,
                               ChoiceText(stopBits, ItemOfCode(StopBitsCodes, record->stopBits), record->stopBits));
    rows[ResponseTimeRow]->setData(1, Qt::DisplayRole, uint(record->responseTime));
}

QWidget* TMbrtuSettingsItem::CreateEditor(QWidget* parent, const QModelIndex& index) const
{
    switch (index.row()) {
    case AddressRow: {
        auto* spin = new TSpinBox(parent);
        // The range of individual slave addresses in Modbus; 0 is the broadcast address and values
        // above 247 are reserved.
        spin->setRange(1, 247);
        return spin;
    }
    case ResponseTimeRow: {
        auto* spin = new TSpinBox(parent);
        // The unit is 10 ms, as the label says: 1..10 means 10 to 100 ms for answering a request,
        // and 50..300 means 0.5 to 3 s of waiting for a polled slave.
        if (slaveMode)
            spin->setRange(1, 10);
        else
            spin->setRange(50, 300);
        return spin;
    }
    case BaudRow:
    case ParityRow:
    case StopBitsRow: {
        auto* combo = new QComboBox(parent);
        // The items must keep the order of the code lists, since SetModelData uses the chosen
        // position as an index into them.
        combo->addItems(index.row() == BaudRow ? baudRates : index.row() == ParityRow ? parities : stopBits);
        return combo;
    }
    default:
        return nullptr;
    }
}

bool TMbrtuSettingsItem::SetEditorData(QWidget* editor, const QModelIndex& index) const
{
    ResetBackground();
    switch (index.row()) {
    case AddressRow:
    case ResponseTimeRow:
        return LoadSpinBoxEditor(editor, index);
    case BaudRow:
        // The position comes from the stored code and not from the cell's text, so the selection
        // does not depend on the translation.
        return LoadChoiceEditor(editor, ItemOfCode(BaudCodes, record->baudCode), index.data().toString());
    case ParityRow:
        return LoadChoiceEditor(editor, ItemOfCode(ParityCodes, record->parity), index.data().toString());
    case StopBitsRow:
        return LoadChoiceEditor(editor, ItemOfCode(StopBitsCodes, record->stopBits), index.data().toString());
    default:
        return false;
    }
}

// The method is const, yet it changes the settings: constness covers the pointer and not the
// record behind it. True means that the row was handled, even if nothing was stored; false means
// an unknown row or an unexpected editor.
bool TMbrtuSettingsItem::SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    ResetBackground();
    switch (index.row()) {
    case AddressRow:
    case ResponseTimeRow: {
        auto* spin = StoreSpinBoxEditor(editor, model, index);
        if (!spin)
            return false;
        // The spin box has already limited the value to the range set in CreateEditor, so it is
        // positive and the conversion to unsigned loses nothing.
        const int value = spin->value();
        if (index.row() == AddressRow)
            record->address = uint32_t(value);
        else
            record->responseTime = uint32_t(value);
        return true;
    }
    case BaudRow:
    case ParityRow:
    case StopBitsRow: {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo)
            return false;
        const int item = ChosenItem(combo);
        // No item chosen: the stored code stays.
        if (item < 0)
            return true;
        model->setData(index, combo->currentText(), Qt::EditRole);
        // Turns the position back into its code: choosing "19200", item 1, stores 4.
        if (index.row() == BaudRow)
            record->baudCode = int32_t(BaudCodes.at(item));
        else if (index.row() == ParityRow)
            record->parity = int32_t(ParityCodes.at(item));
        else
            record->stopBits = int32_t(StopBitsCodes.at(item));
        return true;
    }
    default:
        return false;
    }
}

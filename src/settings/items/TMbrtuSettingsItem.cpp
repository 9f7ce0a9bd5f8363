#include "settings/items/TMbrtuSettingsItem.h"

#include "settings/items/EditorRows.h"
#include "settings/items/GroupRows.h"
#include "settings/editors/TSpinBox.h"
#include "settings/records/TMbrtuSettings.h"

#include <QComboBox>
#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

// Item shown for a stored code. The arithmetic is done in 64 bits so that
// whatever word the instrument sends maps to an item without overflow.
int ItemOfCode(int32_t code, int32_t firstCode, int items)
{
    const int64_t shifted = std::max<int64_t>(int64_t(code) - firstCode, 0);
    return int(shifted % items);
}

// Speed codes start at 3 (9600 baud); codes 0..2 are not used.
constexpr int32_t FirstBaudCode = 3;
constexpr int BaudCodeSpan = 8;

} // namespace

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
    rows[AddressRow]->setData(1, Qt::DisplayRole, uint(record->address));
    rows[BaudRow]->setText(1, baudRates.at(ItemOfCode(record->baudCode, FirstBaudCode, baudRates.size())));
    rows[ParityRow]->setText(1, parities.at(ItemOfCode(record->parity, 0, parities.size())));
    rows[StopBitsRow]->setText(1, stopBits.at(ItemOfCode(record->stopBits, 0, stopBits.size())));
    rows[ResponseTimeRow]->setData(1, Qt::DisplayRole, uint(record->responseTime));
}

QWidget* TMbrtuSettingsItem::CreateEditor(QWidget* parent, const QModelIndex& index) const
{
    switch (index.row()) {
    case AddressRow: {
        auto* spin = new TSpinBox(parent);
        spin->setRange(1, 247);
        return spin;
    }
    case ResponseTimeRow: {
        auto* spin = new TSpinBox(parent);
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
    case ParityRow:
    case StopBitsRow:
        return LoadComboBoxEditor(editor, index);
    default:
        return false;
    }
}

bool TMbrtuSettingsItem::SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    ResetBackground();
    switch (index.row()) {
    case AddressRow:
    case ResponseTimeRow: {
        auto* spin = StoreSpinBoxEditor(editor, model, index);
        if (!spin)
            return false;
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
        const int item = combo->currentIndex();
        // A combo without a choice has nothing to store; keep the record.
        if (item < 0)
            return true;
        model->setData(index, combo->currentText(), Qt::EditRole);
        if (index.row() == BaudRow)
            record->baudCode = int32_t((item + FirstBaudCode) % BaudCodeSpan);
        else if (index.row() == ParityRow)
            record->parity = int32_t(item % parities.size());
        else
            record->stopBits = int32_t(item % stopBits.size());
        return true;
    }
    default:
        return false;
    }
}

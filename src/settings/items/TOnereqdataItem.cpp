/*
 * Decodes the result of one Modbus request into ten read-only rows that are created once and then
 * shown or hidden. Each UpdateView reads the specification and the result afresh: RowCount decides
 * how many rows apply, the status word decides between an error text and values, and the data type
 * selects the decoding. The buffers are kept by pointer, not copied, so they must outlive the
 * group. The result must lie inside the monitor image, because register numbers are computed from
 * its position there.
 */
#include "settings/items/TOnereqdataItem.h"

#include <QDateTime>
#include <QFont>
#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstring>

#include "settings/records/TModbusRequestSpec.h"

namespace {

constexpr int kDataOffset = 4; // data groups follow the status word

// A range test, so it depends on the one-register types standing next to each other in the
// enumeration, from Uint16 to Int16D100.
bool IsWordType(int32_t type)
{
    return type >= TModbusRequestSpec::Uint16 && type <= TModbusRequestSpec::Int16D100;
}

} // namespace

TOnereqdataItem::TOnereqdataItem(uint8_t* result, TModbusRequestSpec* spec, const QString& title,
                                 const QStringList& labels, uint8_t* monitorData, QTreeWidgetItem* parentRow,
                                 QTreeWidget* tree)
    : TSettingsItemsGroup(new QTreeWidgetItem(parentRow, QStringList{title, QString()}), tree)
    , result(result)
    , spec(spec)
    , monitorData(monitorData)
{
    // Missing labels are replaced by a numbered default that counts from zero; labels beyond the
    // tenth are ignored.
    for (int j = 0; j < ValueRowCount; ++j) {
        const QString label = labels.size() > j ? labels.at(j) : tr("Параметр №%1").arg(j);
        valueItems.append(new QTreeWidgetItem(node, QStringList{label, QString()}));
    }
}

// Register counts above ten never come from the specification editor, which
// corrects them to ten; a block read from a gateway may still hold one. It
// is taken as ten here too, and the rows stop where the request's own data
// bytes end, so nothing outside its result is ever read.
int TOnereqdataItem::RowCount() const
{
    // Capping at ten first means the remainders below never change the count. Ten registers give
    // ten word rows or five two-register rows, both exactly 20 data bytes; seven registers give
    // three two-register rows, the odd one being dropped. An unknown type gives no rows.
    const uint32_t count = std::min<uint32_t>(spec->registerCount, ValueRowCount);
    const int32_t type = spec->dataType;
    if (IsWordType(type))
        return int(count % 11);
    if (TModbusRequestSpec::IsTwoRegisterType(type))
        return std::min(int((count / 2) % 11), DataGroupCount);
    if (type == TModbusRequestSpec::Bit)
        return std::min(int(count % 161), ValueRowCount);
    return 0;
}

// UpdateView asks for a text only when the status is not zero, so success has no case here. Codes
// without a case, such as 7, get the general error text.
QString TOnereqdataItem::StatusText(uint32_t status)
{
    switch (status) {
    case 1: return tr("Modbus Rtu: Функция не поддерживается");
    case 2: return tr("Modbus Rtu: Неверный адрес данных");
    case 3: return tr("Modbus Rtu: Неверное значение данных");
    case 4: return tr("Modbus Rtu: Неисправимая ошибка прибора");
    case 5: return tr("Modbus Rtu: Не закончена обработка запроса");
    case 6: return tr("Modbus Rtu: Сервер (slave) занят");
    case 8: return tr("Modbus Rtu: Ошибка памяти");
    case 9: return tr("Ошибка доступа, неверный пароль");
    case 10: return tr("Шлюз: путь не доступен");
    case 11: return tr("Шлюз: устройство не отвечает");
    case 20: return tr("Ошибка Tcp-сокета");
    case 21: return tr("Tcp-сокет не отвечает");
    case 22: return tr("Таймаут");
    case 23: return tr("Ошибка открытия последовательного порта");
    case 24: return tr("Modbus: Ошибка приема кадра");
    case 25: return tr("Modbus: Неверный сетевой адрес в ответе");
    case 26: return tr("Modbus: Неверный номер функции в ответе");
    case 27: return tr("Modbus TCP/IP: Неверный номер транзакции");
    case 28: return tr("Modbus TCP/IP: Неверный ID протокола");
    case 29: return tr("Modbus TCP/IP: Неверная длина ответа");
    case 30: return tr("Ошибка Modbus: Неверное содержимое ответа");
    case 31: return tr("Буфер переполнен");
    case 32: return tr("Таймаут сервиса");
    case NoResult: return tr("Нет результата");
    default: return tr("Ошибка");
    }
}

uint32_t TOnereqdataItem::Group(int g) const
{
    uint32_t value = 0;
    // Copying bytes avoids any alignment demand on the result pointer. The index is not checked: g
    // must be 0 to 4, which RowCount guarantees for the calls in UpdateView. Group 4 takes bytes
    // 20 to 23, the last of the result.
    std::memcpy(&value, result + kDataOffset + 4 * g, sizeof value);
    return value;
}

uint16_t TOnereqdataItem::Word(int g, int half) const
{
    uint16_t value = 0;
    // Half 0 is the one at the lower address: Word(1, 1) reads bytes 10 and 11 of the result.
    std::memcpy(&value, result + kDataOffset + 4 * g + 2 * half, sizeof value);
    return value;
}

int TOnereqdataItem::RegisterOfGroup(int g) const
{
    // Two bytes make one register, so the byte distance is halved. For a result starting 24 bytes
    // into the image, group 0 gives (24 + 4) / 2 = 14 and group 1 gives 16.
    return int((result + kDataOffset + 4 * g) - monitorData) / 2;
}

void TOnereqdataItem::UpdateView()
{
    QFont titleFont = node->font(0);
    titleFont.setWeight(QFont::Weight(400));
    node->setFont(0, titleFont);

    const int n = RowCount();
    uint32_t status = 0;
    std::memcpy(&status, result, sizeof status);

    // An unconfigured request is reported as such whatever its status word holds, since the row
    // count is tested first when the text is chosen.
    if (n == 0 || status != 0) {
        node->setExpanded(false);
        SetState(false, false, QIcon(QStringLiteral(":/qrc/icons/offline.png")),
                 n == 0 ? tr("запрос не настроен") : StatusText(status));
        return;
    }

    node->setExpanded(true);
    SetState(true, false, QIcon(QStringLiteral(":/qrc/icons/online.png")), tr("на связи"));
    const int32_t type = spec->dataType;
    for (int j = 0; j < n; ++j) {
        QTreeWidgetItem* row = valueItems.at(j);
        row->setHidden(false);
        QFont label = row->font(0);
        label.setItalic(true);
        row->setFont(0, label);
        QFont value = row->font(1);
        value.setWeight(QFont::Weight(700));
        row->setFont(1, value);
        // Right as it stands for two-register types, where row j is group j. The word and bit
        // branches overwrite it, because several of their rows share a group.
        row->setText(3, QStringLiteral("%1").arg(RegisterOfGroup(j)));

        if (IsWordType(type)) {
            // Two rows share each group: row 3 is half 1 of group 1.
            const int g = j / 2;
            const int half = j % 2;
            const uint16_t word = Word(g, half);
            switch (type) {
            case TModbusRequestSpec::Uint16:
                row->setText(1, QStringLiteral("%1").arg(word));
                row->setText(2, QStringLiteral("UINT16"));
                break;
            case TModbusRequestSpec::Int16:
                row->setText(1, QStringLiteral("%1").arg(int16_t(word)));
                row->setText(2, QStringLiteral("INT16"));
                break;
            case TModbusRequestSpec::Int16D10:
                row->setText(1, QStringLiteral("%1").arg(int16_t(word) / 10.0, 5, 'f', 1));
                row->setText(2, QStringLiteral("INT16D10"));
                break;
            default:
                row->setText(1, QStringLiteral("%1").arg(int16_t(word) / 100.0, 5, 'f', 1));
                row->setText(2, QStringLiteral("INT16D100"));
                break;
            }
            // The low half of a group travels second: it is the group's
            // second register.
            row->setText(3, QStringLiteral("%1").arg(RegisterOfGroup(g) + 1 - half));
            continue;
        }

        switch (type) {
        case TModbusRequestSpec::Uint32:
            row->setText(1, QStringLiteral("%1").arg(Group(j)));
            row->setText(2, QStringLiteral("UINT32"));
            break;
        case TModbusRequestSpec::Int32:
            row->setText(1, QStringLiteral("%1").arg(int32_t(Group(j))));
            row->setText(2, QStringLiteral("INT32"));
            break;
        case TModbusRequestSpec::Float32: {
            const uint32_t bits = Group(j);
            float f = 0;
            // The bits are copied, not converted: 0x41200000 must read as 10.0, not as 1092616192.
            std::memcpy(&f, &bits, sizeof f);
            row->setText(1, QStringLiteral("%1").arg(double(f), 5, 'f', 1));
            row->setText(2, QStringLiteral("FLOAT32"));
            break;
        }
        case TModbusRequestSpec::Bit: {
            // RowCount allows at most ten bits, so they all come from group 0. Bit 9 is shown with
            // mask 0x0200.
            const int g = j / 32;
            const int bit = j % 32;
            row->setText(1, (Group(g) >> bit) & 1u ? tr("Да") : tr("Нет"));
            row->setText(2, tr("UINT32, Бит %1").arg(bit));
            row->setText(3, tr("%1 (маска 0x%2)").arg(RegisterOfGroup(g)).arg(1u << bit, 4, 16, QChar('0')));
            break;
        }
        default: // the two time types
            // Widening the unsigned value keeps times after January 2038 positive. UTC keeps the
            // viewer's own time zone out of the text.
            row->setText(1, QDateTime::fromSecsSinceEpoch(qint64(Group(j)), Qt::UTC)
                                .toString(QStringLiteral("dd.MM.yyyy hh:mm")));
            row->setText(2, tr("Время Unix"));
            break;
        }
    }
    // The count can shrink between refreshes: going from ten rows to three must hide rows 3 to 9,
    // which still hold old values. The loop above shows them again when they are needed.
    for (int j = n; j < ValueRowCount; ++j)
        valueItems.at(j)->setHidden(true);
}

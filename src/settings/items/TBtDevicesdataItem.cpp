/*
 * Shows one 20-register sensor record as a read-only subtree of readings, identity and state. The
 * constructor creates the rows once; UpdateView then reads the raw bytes through Register and
 * Register32 and rewrites texts and visibility in place. Register 11 steers the refresh: no data
 * hides the three subgroups, 0 shows eight numbered channels, and other values show the rows
 * RowsOfType names. The group holds only pointers to the table and the name list, so both must
 * stay alive while it is refreshed.
 */
#include "settings/items/TBtDevicesdataItem.h"

#include "settings/editors/TMacEditor.h"
#include "settings/items/GroupRows.h"

#include <QDateTime>
#include <QFont>
#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cstring>

namespace {

// Readings rows: the register each shows and how.
enum class Shown { Tenths, Integer, YesNo };
struct TChannel
{
    int sourceRegister;
    Shown shown;
};
// The index is the readings row, the same number ChannelLabel and RowsOfType use, so the three
// must change together. Rows 2, 6 and 7 all read register 2: a raw 1 shows as 1 in rows 2 and 7
// and as "Да" in row 6.
constexpr TChannel Channels[TBtDevicesdataItem::ChannelCount] = {
    {0, Shown::Tenths},  {1, Shown::Tenths},  {2, Shown::Integer}, {3, Shown::Tenths},
    {4, Shown::Tenths},  {5, Shown::Tenths},  {2, Shown::YesNo},   {2, Shown::Integer},
};

// The readings rows each sensor type shows; types above 15 show none.
QList<int> RowsOfType(int type)
{
    switch (type) {
    case 1: case 14: return {0};
    // Row 0 here too, but for these two types UpdateView refills it from register 2.
    case 2: case 10: return {0};
    case 3: case 9: case 11: case 12: case 15: return {0, 1};
    case 4: return {0, 7};
    case 5: return {0, 1, 2};
    case 6: case 7: case 13: return {6};
    case 8: return {0, 1, 2, 3, 4, 5};
    default: return {};
    }
}

constexpr int TypeRegister = 11;
constexpr uint16_t NoData = 0xFFFF;

// Tests the raw unsigned value, before any sign or scale: read as tenths, the two markers would
// pass for -0.1 and -327.6.
bool IsErrorMarker(uint16_t value)
{
    return value == 0xFFFF || value == 0xF334;
}

// Pads to five characters: 235 gives " 23.5" and -7 gives " -0.7".
QString Tenths(int16_t value)
{
    return QStringLiteral("%1").arg(value / 10.0, 5, 'f', 1, QLatin1Char(' '));
}

void StyleReading(QTreeWidgetItem* row)
{
    QFont label = row->font(0);
    label.setStyle(QFont::StyleItalic);
    row->setFont(0, label);
    QFont value = row->font(1);
    value.setWeight(QFont::Bold);
    row->setFont(1, value);
}

// An identifier byte shows as itself when it is an ASCII letter or digit.
QString IdentifierText(const uint8_t* bytes)
{
    // All six bytes are always shown, a zero byte does not end the text: 0x41 0x00 0x0F begins it
    // as "A<00><0f>".
    QString text;
    for (int i = 0; i < 6; ++i) {
        const uint8_t b = bytes[i];
        const bool plain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        if (plain)
            text += QLatin1Char(char(b));
        else
            text += QStringLiteral("<%1>").arg(uint(b), 2, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace

TBtDevicesdataItem::TBtDevicesdataItem(const uint8_t* data, const QStringList* deviceNames,
                                       const uint8_t* sensorTable, QTreeWidgetItem* parentNode, QTreeWidget* tree)
    : TSettingsItemsGroup(new QTreeWidgetItem(parentNode, QStringList{QString(), QString()}), tree)
    , data(data)
    , deviceNames(deviceNames)
    , sensorTable(sensorTable)
    , cloudStates{QStringLiteral("В процессе"),
                  QStringLiteral("Успешно"),
                  QStringLiteral("Ошибка"),
                  QStringLiteral("Соединение сброшено"),
                  QStringLiteral("Таймаут соединения"),
                  QStringLiteral("Ошибка при получении адреса(ошибка DNS)"),
                  QStringLiteral("Нет связи"),
                  QString()}
{
    readingsNode = NewValueRow(node, tr("Показания прибора"));
    for (int k = 0; k < ChannelCount; ++k)
        channelRows[k] = NewValueRow(readingsNode, ChannelLabel(k));

    infoNode = NewValueRow(node, tr("Информация о приборе"));
    macRow = NewValueRow(infoNode, tr("Mac-адрес устройства"));
    idRow = NewValueRow(infoNode, tr("id-прибора(BT)"));
    typeRow = NewValueRow(infoNode, tr("Тип прибора"));
    serialRow = NewValueRow(infoNode, tr("Серийный номер"));

    stateNode = NewValueRow(node, tr("Состояние прибора"));
    batteryRow = NewValueRow(stateNode, tr("Уровень заряда батареи, %"));
    signalRow = NewValueRow(stateNode, tr("Уровень сигнала, dBm"));
    updateTimeRow = NewValueRow(stateNode, tr("Время обновления данных"));
    periodRow = NewValueRow(stateNode, tr("Средний период передачи данных в секундах"));
    silenceRow = NewValueRow(stateNode, tr("Время после принятия последнего пакета в секундах"));
    cloudStateRow = NewValueRow(stateNode, tr("Состояние передачи данных в облако"));
}

QString TBtDevicesdataItem::ChannelLabel(int k)
{
    switch (k) {
    case 0: return tr("Температура, °C");
    case 1: return tr("Относительная влажность, %");
    case 2: return tr("Концентрация углекислого газа CO2, ppm");
    case 3: return tr("Концентрация частиц пыли до 1мкм, μg/m3");
    case 4: return tr("Концентрация частиц пыли до 2.5мкм, μg/m3");
    case 5: return tr("Концентрация частиц пыли до 10мкм, μg/m3");
    case 6: return tr("Дискретный вход");
    case 7: return tr("Освещённость, lux");
    default: return QString();
    }
}

void TBtDevicesdataItem::SetTitle(const QString& title)
{
    node->setText(0, title);
}

// The record is a plain byte buffer, so memcpy reads it without relying on alignment. The index is
// not checked and must be 0 to 19.
uint16_t TBtDevicesdataItem::Register(int r) const
{
    uint16_t value;
    std::memcpy(&value, data + 2 * r, sizeof value);
    return value;
}

// Joins registers r and r + 1 in the machine's own order, so r may be at most 18. On a
// little-endian machine register r is the low half: 1 followed by 2 gives 0x00020001.
uint32_t TBtDevicesdataItem::Register32(int r) const
{
    uint32_t value;
    std::memcpy(&value, data + 2 * r, sizeof value);
    return value;
}

// Turns a record-relative register into its number in the whole table. Record 3 starts at byte
// 120, which is register 60, so its register 2 is shown as 62.
QString TBtDevicesdataItem::RegisterAddress(int r) const
{
    return QString::number((data - sensorTable) / 2 + r);
}

void TBtDevicesdataItem::ShowReading(int row, int sourceRegister)
{
    QTreeWidgetItem* item = channelRows[row];
    const TChannel& channel = Channels[row];
    const uint16_t raw = Register(sourceRegister);
    QString text;
    switch (channel.shown) {
    case Shown::Tenths:
        text = Tenths(int16_t(raw));
        break;
    case Shown::Integer:
        text = QString::number(int16_t(raw));
        break;
    case Shown::YesNo:
        text = raw != 0 ? tr("Да") : tr("Нет");
        break;
    }
    // Comes after the formatting so that a marker replaces it in every form; otherwise a YesNo row
    // would show 0xFFFF as "Да".
    if (IsErrorMarker(raw))
        text = tr("Ошибка");
    item->setText(1, text);
    item->setText(2, channel.shown == Shown::Tenths ? tr("INT16D10") : tr("INT16"));
    item->setText(3, RegisterAddress(sourceRegister));
    StyleReading(item);
}

void TBtDevicesdataItem::UpdateView()
{
    const uint16_t type = Register(TypeRegister);
    if (type == NoData) {
        node->setExpanded(false);
        infoNode->setHidden(true);
        readingsNode->setHidden(true);
        stateNode->setHidden(true);
        SetState(false, false, QIcon(QStringLiteral(":/qrc/icons/offline.png")), tr("нет данных"));
        return;
    }

    SetState(true, false, QIcon(QStringLiteral(":/qrc/icons/online.png")), tr("на связи"));
    infoNode->setHidden(false);
    readingsNode->setHidden(false);
    readingsNode->setExpanded(true);
    stateNode->setHidden(false);

    serialRow->setText(1, QString::number(Register32(12)));
    batteryRow->setText(1, QString::number(int16_t(Register(6))));
    signalRow->setText(1, QString::number(int16_t(Register(7))));

    // Fills all eight rows whatever the type; which of them are seen is settled further down.
    for (int k = 0; k < ChannelCount; ++k)
        ShowReading(k, Channels[k].sourceRegister);
    // A zero in register 2 counts as an error in row 2 only. Rows 6 and 7 read the same register
    // and keep "Нет" and 0.
    if (Register(2) == 0)
        channelRows[2]->setText(1, tr("Ошибка"));

    // Seconds since 1970 in UTC, so 86400 shows as 02.01.1970 00:00. With all bits set the row
    // keeps its previous text.
    const uint32_t updated = Register32(18);
    if (updated != 0xFFFFFFFFu)
        updateTimeRow->setText(
            1, QDateTime::fromSecsSinceEpoch(qint64(updated), Qt::UTC).toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    periodRow->setText(1, QString::number(Register(14)));
    silenceRow->setText(1, QString::number(Register(15)));
    // The remainder keeps the index inside the eight texts, whose order is therefore the meaning
    // of register 17: 4 is the timeout, and 0xFFFF gives 7, the blank last entry.
    cloudStateRow->setText(1, cloudStates.at(Register(17) % cloudStates.size()));

    // Starting from all rows hidden keeps rows of an earlier type from staying visible when the
    // type changes.
    for (QTreeWidgetItem* row : channelRows)
        row->setHidden(true);

    // For type 0 bytes 16 to 21 are an identifier rather than a Mac address, and the device type
    // comes from register 16 as a bare number.
    if (type == 0) {
        idRow->setText(1, IdentifierText(data + 16));
        idRow->setHidden(false);
        macRow->setHidden(true);
        const uint16_t deviceType = Register(16);
        typeRow->setHidden(deviceType == NoData);
        if (deviceType != NoData)
            typeRow->setText(1, QString::number(deviceType));
        for (int k = 0; k < ChannelCount; ++k) {
            channelRows[k]->setText(0, tr("Канал данных %1").arg(k + 1));
            StyleReading(channelRows[k]);
            channelRows[k]->setHidden(false);
        }
        return;
    }

    idRow->setHidden(true);
    macRow->setText(1, TMacEditor::MacToText(data + 16));
    macRow->setHidden(false);
    const QStringList names = deviceNames ? *deviceNames : QStringList();
    // The empty check also guards the remainder against division by zero; the remainder keeps at()
    // within the list.
    typeRow->setText(1, names.isEmpty() ? QString() : names.at(type % names.size()));
    typeRow->setHidden(false);

    // Puts back the labels that a refresh with type 0 may have replaced by channel numbers.
    for (int k = 0; k < ChannelCount; ++k)
        channelRows[k]->setText(0, ChannelLabel(k));

    if (type == 2 || type == 10) {
        // These sensors report their temperature in the third register, in
        // whole degrees.
        const uint16_t raw = Register(2);
        // Replaces what ShowReading wrote from register 0, so it must follow that loop. The format
        // and address columns change along with the value: a raw 23 shows as 23, not 2.3.
        channelRows[0]->setText(1, IsErrorMarker(raw) ? tr("Ошибка") : QString::number(int16_t(raw)));
        channelRows[0]->setText(2, tr("INT16"));
        channelRows[0]->setText(3, RegisterAddress(2));
    }
    for (int k : RowsOfType(type))
        channelRows[k]->setHidden(false);
}

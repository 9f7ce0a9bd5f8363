/*
 * Turns the instrument's identification record into three rows of text. The constructor creates
 * the rows and fills them at once, and later UpdateView calls read the record again through the
 * kept pointer. If that pointer is null, the value cells stay as they are. DeviceName is static
 * and decodes the type word alone, so it can be used without an item.
 */
#include "settings/items/TDevInfoItem.h"

#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "settings/TDevInfo.h"

TDevInfoItem::TDevInfoItem(const TDevInfo* info, QTreeWidget* tree)
    : TSettingsItemsGroup(new QTreeWidgetItem(tree, {tr("О приборе"), QString()}), tree)
    , info(info)
{
    nameRow = new QTreeWidgetItem(node, {tr("Наименование"), QString()});
    firmwareRow = new QTreeWidgetItem(node, {tr("Версия встроенного ПО"), QString()});
    serialRow = new QTreeWidgetItem(node, {tr("Серийный номер"), QString()});
    UpdateView();
}

void TDevInfoItem::UpdateView()
{
    SetState(true, false, QIcon(QString()), QString());
    node->setExpanded(true);
    if (!info)
        return;
    nameRow->setText(1, DeviceName(info));
    const uint16_t fw = info->FirmwareVersion;
    // The top four bits are the major number and the lower twelve the minor one, both printed in
    // hexadecimal without padding: 0x1023 reads 1.23 and 0x1005 reads 1.5.
    firmwareRow->setText(1, tr("%1.%2").arg((fw >> 12) & 0xF, 0, 16).arg(fw & 0xFFF, 0, 16));
    // The unsigned factor keeps the sum in 32 bits without signed overflow. High 1 and low 2 give
    // 65538, shown padded to ten digits as 0000065538.
    const uint32_t serial = uint32_t(info->SerialHigh) * 65536u + info->SerialLow;
    serialRow->setText(1, tr("%1").arg(serial, 10, 10, QLatin1Char('0')));
}

QString TDevInfoItem::DeviceName(const TDevInfo* info)
{
    // This text remains for a null record and for a type word that no case below matches.
    QString name = tr("???");
    if (!info)
        return name;
    const uint16_t t = info->DeviceType;
    switch (t & TDevInfo::DEV_FAMILY_MASK) {
    case TDevInfo::DEV_FAMILY_LOGGER:
        name = (t & 0x0100) ? tr("Dalmor-Qiv-M-RHTC") : tr("Dalmor-Qiv-M-RHT");
        name += (t & 0x0200) ? tr("-11") : tr("-01");
        // The first bit that matches wins, so a word with both 0x0008 and 0x0001 set gets -LTE and
        // no -RS.
        if (t & 0x0008)
            name += tr("-LTE");
        else if (t & 0x0004)
            name += tr("-WIFI");
        else if (t & 0x0001)
            name += tr("-RS");
        if (t & 0x0080)
            name += tr("-e");
        break;
    case TDevInfo::DEV_FAMILY_TRANSMITTER:
        name = (t & 0x0080) ? tr("ЖОР-03") : tr("ВЕСК-М");
        name += (t & 0x0002) ? tr(".E") : tr(".RS");
        break;
    case TDevInfo::DEV_FAMILY_GATEWAY:
        name = tr("GW-");
        // The first part names one interface and the second adds another. Bits 0x0010 and 0x0001
        // together give GW-BT/RS, 0x0010 with 0x0002 gives GW-BT/E, and 0x0001 alone gives GW-RS,
        // because the last test below needs both bits.
        if (t & 0x0010)
            name += tr("BT");
        else if (t & 0x0001)
            name += tr("RS");
        if (t & 0x0002)
            name += tr("/E");
        else if (t & 0x0008)
            name += tr("/LTE");
        else if (t & 0x0004)
            name += tr("/WIFI");
        else if ((t & 0x0010) && (t & 0x0001))
            name += tr("/RS");
        if (t & 0x0100)
            name += tr("-N");
        if (t & 0x0040)
            name += tr("-1");
        if (t & 0x0080)
            name += tr("-IP54");
        break;
    default:
        // Words outside the three families are compared whole; their single bits carry no options
        // here.
        switch (t) {
        case 0x0101:
            name = tr("ЖОР-03.RS");
            break;
        case 0x0105:
            name = tr("ЖОР-03.E");
            break;
        case 0x0106:
            name = tr("ВЕСК-М.RS");
            break;
        case 0x0108:
            name = tr("ВЕСК-М.E");
            break;
        default:
            break;
        }
        break;
    }
    return name;
}

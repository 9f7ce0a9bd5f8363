/*
 * Lists serial ports as display texts and gets the port name back out of such a text. Ports() asks
 * the source if one is set, otherwise Qt; Entries() formats the result. Both texts made by
 * EntryText() put a colon directly after the port name, and PortNameOf() depends on that.
 */
#include "connection/TSerialPortList.h"

#include <QtCore/QCoreApplication>
#include <QtSerialPort/QSerialPortInfo>

#include "settings/TDevInfo.h"
#include "settings/items/TDevInfoItem.h"

namespace {

TSerialPortList::TSource& CurrentSource()
{
    // Created on first use, so SetSource() works whatever the order of static initialisation.
    static TSerialPortList::TSource source;
    return source;
}

QString Tr(const char* text)
{
    // Uses the serial page's translation context, so these texts are looked up among that page's.
    return QCoreApplication::translate("TMbrtuconWidget", text);
}

} // namespace

void TSerialPortList::SetSource(TSource source)
{
    CurrentSource() = std::move(source);
}

QList<TSerialPortDescription> TSerialPortList::Ports()
{
    const TSource& source = CurrentSource();
    return source ? source() : SystemPorts();
}

QStringList TSerialPortList::Entries()
{
    QStringList entries;
    for (const TSerialPortDescription& port : Ports())
        entries.append(EntryText(port));
    return entries;
}

QString TSerialPortList::EntryText(const TSerialPortDescription& port)
{
    if (port.hasUsbIds && port.vendorId == kInstrumentVendorId) {
        // Zeroed because only DeviceType is filled in before DeviceName() gets the record.
        TDevInfo info{};
        info.DeviceType = port.productId;
        return port.portName + Tr(": %1  SN: %2").arg(TDevInfoItem::DeviceName(&info), port.serialNumber);
    }
    return port.portName + Tr(": не найдено");
}

QString TSerialPortList::PortNameOf(const QString& entry)
{
    const int colon = entry.indexOf(QLatin1Char(':'));
    return colon < 0 ? entry : entry.left(colon);
}

QList<TSerialPortDescription> TSerialPortList::SystemPorts()
{
    QList<TSerialPortDescription> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        TSerialPortDescription port;
        port.portName = info.portName();
        port.hasUsbIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        port.vendorId = info.vendorIdentifier();
        port.productId = info.productIdentifier();
        port.serialNumber = info.serialNumber();
        ports.append(port);
    }
    return ports;
}

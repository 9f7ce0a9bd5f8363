#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>

// What the port list needs to know of one system serial port.
struct TSerialPortDescription
{
    QString portName;
    bool hasUsbIds = false;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    QString serialNumber;
};

// The serial ports offered on the serial connection page, as entries such as
// "COM5: ВЕСК-М.E  SN: 00123". Ports come from the system unless a source is
// set (tests list their own ports, pseudo-terminals included).
class TSerialPortList
{
public:
    // The USB vendor identifier of the instruments' own USB interface; its
    // product identifier is the instrument's type word.
    static constexpr uint16_t kInstrumentVendorId = 0xFF0A;

    using TSource = std::function<QList<TSerialPortDescription>()>;

    // An empty source restores the system's port list.
    static void SetSource(TSource source);

    static QList<TSerialPortDescription> Ports();
    // One entry per port, in the order the source reports them.
    static QStringList Entries();
    static QString EntryText(const TSerialPortDescription& port);
    // The port name of an entry: its text up to the first ':'.
    static QString PortNameOf(const QString& entry);

private:
    static QList<TSerialPortDescription> SystemPorts();
};

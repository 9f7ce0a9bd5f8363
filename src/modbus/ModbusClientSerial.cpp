#include "modbus/ModbusClientSerial.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QThread>

#include <algorithm>

QMutex SerialTransactionMutex;

namespace {

// Pause after the first answer byte, so slow adapters can hand the frame over.
constexpr int kSettleMs = 100;
// After an exchange that gave up, how long an instrument that overran its
// timeout gets to finish the answer before the next frame goes out; whatever
// it sends then is thrown away rather than taken for the next answer.
constexpr int kLateAnswerGraceMs = 300;

int RemainingMs(const QDeadlineTimer& deadline)
{
    return int(std::max<qint64>(deadline.remainingTime(), 0));
}

} // namespace

ModbusClientSerial::ModbusClientSerial() : ModbusClientSerial(TSettings())
{
}

ModbusClientSerial::ModbusClientSerial(const ModbusClientSerial::TSettings& settings)
    : ModbusClientBase(247, nullptr), settings(settings), port(new QSerialPort)
{
    port->moveToThread(&thread);
}

ModbusClientSerial::~ModbusClientSerial()
{
    Shutdown();
    delete port;
}

std::shared_ptr<const ModbusClientBase::TTarget> ModbusClientSerial::CaptureTarget() const
{
    auto target = std::make_shared<TSerialTarget>();
    target->addressAndMode = AddressAndMode();
    target->settings = settings;
    return target;
}

void ModbusClientSerial::Transaction()
{
    const TSettings& target = static_cast<const TSerialTarget*>(ActiveTarget())->settings;
    const int timeoutMs = std::max(target.timeoutMs, 0);
    // A few characters' time without a byte: the sender has stopped.
    const int quietMs = std::max(20, 4 * 11 * 1000 / std::max(target.baudRate, 1) + 1);
    QMutexLocker lock(&SerialTransactionMutex);

    port->setPortName(target.portName);
    port->setBaudRate(target.baudRate, QSerialPort::AllDirections);
    port->setDataBits(QSerialPort::DataBits(target.dataBits));
    port->setParity(QSerialPort::Parity(target.parity));
    port->setStopBits(QSerialPort::StopBits(target.stopBits));
    port->setFlowControl(QSerialPort::FlowControl(target.flowControl));
    if (!port->open(QIODevice::ReadWrite)) {
        result = 24;
        return;
    }
    const auto unsettled = unsettledPorts.constFind(target.portName);
    if (unsettled != unsettledPorts.cend()) {
        DiscardLateAnswer(*unsettled, quietMs);
        unsettledPorts.erase(unsettled);
    }
    // Leftovers of an earlier answer may still sit in the driver.
    port->clear();
    FrameGoesOut();

    // One deadline for the whole exchange: writing and the first answer byte
    // share the timeout, and the frame must be in by the end of the settle.
    const QDeadlineTimer firstByteDue(timeoutMs);
    const QDeadlineTimer exchangeEnds(timeoutMs + kSettleMs);
    WriteRequest(port);
    while (port->bytesToWrite() > 0 && port->waitForBytesWritten(RemainingMs(firstByteDue))) {
    }

    int expected = 0;
    const bool heard = port->bytesAvailable() > 0 || port->waitForReadyRead(RemainingMs(firstByteDue));
    FirstByteWaitOver(heard);
    if (heard) {
        QThread::msleep(kSettleMs);
        // The driver hands bytes over only when asked. With the answer's
        // length known, it is read up to that length and no further wait;
        // otherwise until the line has been quiet for a few characters.
        for (;;) {
            while (port->waitForReadyRead(0) && !exchangeEnds.hasExpired()) {
            }
            expected = ExpectedAnswerLength(port->peek(8));
            if (expected > 0 && port->bytesAvailable() >= expected)
                break;
            const int wait = expected < 0 ? std::min(quietMs, RemainingMs(exchangeEnds)) : RemainingMs(exchangeEnds);
            if (wait <= 0 || !port->waitForReadyRead(wait))
                break;
        }
        const qint64 received = port->bytesAvailable();
        CommPort_ReadyRead();
        // Too few bytes: the rest may still come; too many: something else is
        // on the line. Either way the next frame waits for it to end.
        if (expected >= 0 && received != expected)
            MarkUnsettled(target.portName);
    } else {
        result = 23;
        MarkUnsettled(target.portName);
    }
    if (result != 0)
        port->clear(QSerialPort::Output);   // a stalled frame is not left to hold up the closing
    port->close();
}

void ModbusClientSerial::MarkUnsettled(const QString& portName)
{
    unsettledPorts.insert(portName, QDeadlineTimer(kLateAnswerGraceMs));
}

void ModbusClientSerial::DiscardLateAnswer(const QDeadlineTimer& grace, int quietMs)
{
    // Counted from the end of the exchange that gave up: a request that comes
    // long after it waits for nothing but a late answer still under way.
    const QDeadlineTimer bound = grace + kSettleMs;
    bool heard = false;
    for (;;) {
        const int wait = heard ? std::min(quietMs, RemainingMs(bound)) : RemainingMs(grace);
        if (!port->waitForReadyRead(wait))
            break;
        heard = true;
        port->skip(port->bytesAvailable());
        if (bound.hasExpired())
            break;
    }
}

void ModbusClientSerial::CloseTransport()
{
    // The port belongs to the worker thread: it goes with it.
    delete port;
    port = nullptr;
}

void ModbusClientSerial::CommPort_ReadyRead()
{
    ReadResponse(port);
}

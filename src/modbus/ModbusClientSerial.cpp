#include "modbus/ModbusClientSerial.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QThread>

#include <algorithm>

QMutex SerialTransactionMutex;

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
    // A late answer to an earlier exchange may still sit in the driver.
    port->clear();

    WriteRequest(port);
    QDeadlineTimer writeDeadline(timeoutMs);
    while (port->bytesToWrite() > 0 && port->waitForBytesWritten(int(writeDeadline.remainingTime()))) {
    }

    if (port->bytesAvailable() > 0 || port->waitForReadyRead(timeoutMs)) {
        QThread::msleep(100);
        // The driver hands bytes over only when asked: collect until the line
        // has been quiet for a few characters' time.
        const int quietMs = std::max(10, 4 * 11 * 1000 / std::max(target.baudRate, 1) + 1);
        QDeadlineTimer readDeadline(std::max(timeoutMs, quietMs));
        while (!readDeadline.hasExpired() && port->waitForReadyRead(quietMs)) {
        }
        CommPort_ReadyRead();
    } else {
        result = 23;
    }
    port->close();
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

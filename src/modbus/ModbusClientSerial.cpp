#include "modbus/ModbusClientSerial.h"

#include <QSerialPort>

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
    result = 24;
}

void ModbusClientSerial::CloseTransport()
{
    if (port->isOpen())
        port->close();
}

void ModbusClientSerial::CommPort_ReadyRead()
{
    ReadResponse(port);
}

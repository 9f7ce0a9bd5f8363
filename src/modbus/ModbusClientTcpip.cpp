#include "modbus/ModbusClientTcpip.h"

#include <QTcpSocket>

ModbusClientTcpip::ModbusClientTcpip() : ModbusClientTcpip(TSettings())
{
}

ModbusClientTcpip::ModbusClientTcpip(const ModbusClientTcpip::TSettings& settings)
    : ModbusClientBase(247, nullptr), settings(settings), socket(new QTcpSocket)
{
    socket->moveToThread(&thread);
}

ModbusClientTcpip::~ModbusClientTcpip()
{
    Shutdown();
    delete socket;
}

std::shared_ptr<const ModbusClientBase::TTarget> ModbusClientTcpip::CaptureTarget() const
{
    auto target = std::make_shared<TTcpTarget>();
    target->addressAndMode = AddressAndMode();
    target->settings = settings;
    return target;
}

void ModbusClientTcpip::Transaction()
{
    result = 20;
}

void ModbusClientTcpip::CloseTransport()
{
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
}

#pragma once

#include <cstdint>

#include "modbus/ModbusClientSerial.h"
#include "modbus/ModbusClientTcpip.h"

// The connection parameters of one connection window, shared by its two
// pages: each page writes its part before every connection.
struct TConnectionParams
{
    // Low byte: slave address; high byte: 1 for Modbus TCP framing.
    uint16_t addressAndMode = 247;
    ModbusClientSerial::TSettings serial;
    ModbusClientTcpip::TSettings tcp;
};

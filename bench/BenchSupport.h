#pragma once

#include "modbus/ModbusClientBase.h"

#include <QtCore/QByteArray>

#include <cstdint>
#include <vector>

double Median(std::vector<double> values);
double Percentile(std::vector<double> values, double p);

// A program's client without the worker's pause between chunks, so that it
// and a plain client are compared on the exchanges alone.
template <class TClient>
class TNoPause : public TClient
{
protected:
    void ChunkPause() override {}
};

// One whole transfer of `buffer` (function 3 reads into it, 16 writes it)
// through the program's client, `chunk` bytes an exchange; milliseconds from
// AddRequest to the Callback arriving in this (the GUI) thread.
double ProgramTransfer(ModbusClientBase& client, uint8_t function, uint16_t firstRegister, int chunk,
                       QByteArray& buffer, uint32_t* code);

#pragma once

#include "modbus/ModbusClientBase.h"

namespace TGwrs {

// The gateway takes at most 112 registers per exchange: a settings transfer
// of the whole block runs as ten exchanges.
constexpr int MaxBytesPerExchange = 224;

void LimitExchangeSize(ModbusClientBase::TRequest* request);

} // namespace TGwrs

#pragma once

#include "modbus/ModbusClientBase.h"

#include <cstdint>

// What RunRequest gives when no completion came in time; no result code
// the client reports is ever this.
constexpr uint32_t kNoCompletion = ~0u;

// Hands `request` to `client` the way a window does (a requester of its own
// on the client's Callback) and spins the event loop until it completes.
// Returns the result code of the completion, kNoCompletion when none came
// within `timeoutMs`.
uint32_t RunRequest(ModbusClientBase* client, ModbusClientBase::TRequest* request, int timeoutMs);


#pragma once

#include "modbus/ModbusClientBase.h"

#include <functional>
#include <thread>

// Runs `then` on a thread of its own once `queued` has left `client`'s queue
// without running (Shutdown or the destruction dropped it), or after ten
// seconds should it never. A test holds the running exchange until then, so
// that it is still running when the queue goes, however late the test's own
// thread gets there; join the thread before `client` is gone for good.
std::thread OnceDropped(const ModbusClientBase* client, const ModbusClientBase::TRequest* queued,
                        std::function<void()> then);

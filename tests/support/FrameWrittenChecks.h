#pragma once

// The checks of a request's frameWritten that every transport must pass:
// it tells whether a frame of the request's last run was handed over for
// the instrument, whatever became of the answer.

#include <cstdint>
#include <functional>

#include "modbus/ModbusClientBase.h"

class TInstrumentSimulator;

namespace framewritten {

// One request, a write of two exchanges from register 40, run three times on
// `client`, which reaches `sim`: with `sim` silent (a frame went, no answer:
// 23); after `cut`, with no frame able to leave (`cutCode`); after
// `restore`, with `sim` answering (0). Fails the running test on a mismatch.
void CheckEachRunTellsOfItself(ModbusClientBase* client, TInstrumentSimulator& sim, uint32_t cutCode,
                               const std::function<void()>& cut, const std::function<void()>& restore,
                               int waitMs);

// A one-exchange write with three attempts on `client`, which reaches
// `gone`: `gone` takes the first attempt's frame without answering and is
// stopped, so the later attempts reach nobody and the request ends with
// `goneCode`. The frame that went still counts. `client`'s timeout must
// leave time to stop `gone` before the first attempt gives up.
void CheckEarlierAttemptCounts(ModbusClientBase* client, TInstrumentSimulator& gone, uint32_t goneCode,
                               int waitMs);

} // namespace framewritten

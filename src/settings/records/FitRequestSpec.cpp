/*
 * Fits a request in place, in a fixed order: the function code settles the data type first,
 * because the rounding to register pairs depends on the final type. The cap on the count comes
 * last and also covers requests that are not executed.
 */
#include "settings/records/FitRequestSpec.h"

#include <algorithm>
#include <cstdint>

#include "settings/records/TModbusRequestSpec.h"

void FitRequestSpec(TModbusRequestSpec* request)
{
    if (request->dataType != TModbusRequestSpec::NotExecuted) {
        switch (request->function) {
        case TModbusRequestSpec::ReadDiscreteInputs:
            request->dataType = TModbusRequestSpec::Bit;
            break;
        case TModbusRequestSpec::WriteHoldingRegisters:
            request->dataType = TModbusRequestSpec::Time;
            request->registerCount = 2;
            break;
        default:
            // Bit stays only with function 2; elsewhere it becomes Uint32, so a count of 3 is then
            // rounded to 4.
            if (request->dataType == TModbusRequestSpec::Bit)
                request->dataType = TModbusRequestSpec::Uint32;
            break;
        }
        // Counted in 64 bits: an odd count at the top of the range must not
        // wrap to 0.
        if (TModbusRequestSpec::IsTwoRegisterType(request->dataType) && (request->registerCount & 1u)) {
            // 5 becomes 6, and 0xFFFFFFFF becomes 0x100000000, which the cap cuts to 10. The cap
            // must stay even, or it would split a pair.
            const uint64_t even = uint64_t(request->registerCount) + 1;
            request->registerCount = uint32_t(std::min<uint64_t>(even, TModbusRequestSpec::MaxRegisterCount));
        }
    }
    if (request->registerCount > TModbusRequestSpec::MaxRegisterCount)
        request->registerCount = TModbusRequestSpec::MaxRegisterCount;
}

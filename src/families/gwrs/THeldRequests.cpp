#include "families/gwrs/THeldRequests.h"

#include <cstring>

#include "settings/records/FitRequestSpec.h"

namespace TGwrs {

void THeldRequests::FitTaken(TSpecification (&specs)[TGwrsSettingsBlock::SpecCount])
{
    for (int s = 0; s < TGwrsSettingsBlock::SpecCount; ++s) {
        for (int r = 0; r < TSpecification::RequestCount; ++r) {
            TModbusRequestSpec& shown = specs[s].requests[r];
            TEntry& entry = entries[s][r];
            entry.record = shown;
            FitRequestSpec(&shown);
            // The record is a packed memory image: no padding to compare.
            entry.differs = std::memcmp(&entry.record, &shown, sizeof shown) != 0;
        }
    }
}

const TModbusRequestSpec* THeldRequests::Held(int spec, int request) const
{
    const TEntry& entry = entries[spec][request];
    return entry.differs ? &entry.record : nullptr;
}

} // namespace TGwrs

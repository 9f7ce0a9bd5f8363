/*
 * Finds the requests in a held block image that FitRequestSpec would change, and keeps the
 * originals of those. Learn refills the whole table on each call, and Held answers from it without
 * needing the image again.
 */
#include "families/gwrs/THeldRequests.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "settings/records/FitRequestSpec.h"

namespace TGwrs {

void THeldRequests::Learn(const void* heldBlock)
{
    const auto* bytes = static_cast<const uint8_t*>(heldBlock);
    for (int s = 0; s < TGwrsSettingsBlock::SpecCount; ++s) {
        for (int r = 0; r < TSpecification::RequestCount; ++r) {
            TEntry& entry = entries[s][r];
            // Cleared before the null test, so that a null image wipes what an earlier call
            // learnt.
            entry.differs = false;
            if (!bytes)
                continue;
            // Specification 1, for example, starts at byte 1248 + 124 = 1372 of the block.
            const size_t at = offsetof(TGwrsSettingsBlock, specs) + sizeof(TSpecification) * size_t(s)
                              + offsetof(TSpecification, requests) + sizeof(TModbusRequestSpec) * size_t(r);
            std::memcpy(&entry.record, bytes + at, sizeof entry.record);
            // Fitted on a copy, so the entry keeps the record as held.
            TModbusRequestSpec shown = entry.record;
            FitRequestSpec(&shown);
            // The record is a packed memory image: no padding to compare.
            entry.differs = std::memcmp(&entry.record, &shown, sizeof shown) != 0;
        }
    }
}

const TModbusRequestSpec* THeldRequests::Held(int spec, int request) const
{
    const TEntry& entry = entries[spec][request];
    // The pointer leads into the table: the next Learn may change the record behind it.
    return entry.differs ? &entry.record : nullptr;
}

} // namespace TGwrs

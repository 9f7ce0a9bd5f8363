#pragma once

#include "families/gwrs/TGwrsSettingsBlock.h"
#include "settings/records/TModbusRequestSpec.h"
#include "settings/records/TSpecification.h"

namespace TGwrs {

// The gateway's requests as it holds them, where the view shows them
// corrected. Learnt only from a block as the gateway holds it (what a read
// brought, what a save sent), never from the working block, which the
// specifications page corrects as it draws it. Edits made since change
// nothing here: the gateway holds what it held until a save is taken.
class THeldRequests
{
public:
    // `heldBlock`: the memory image of the whole settings block as the
    // gateway holds it. Null where that is not known beside what the view
    // shows (the factory values, a save that broke off): nothing is held
    // otherwise then.
    void Learn(const void* heldBlock);

    // Request `request` of specification `spec` as the gateway holds it, or
    // null where it holds what the view shows or nothing is known.
    const TModbusRequestSpec* Held(int spec, int request) const;

private:
    struct TEntry
    {
        bool differs = false;
        TModbusRequestSpec record{};
    };
    TEntry entries[TGwrsSettingsBlock::SpecCount][TSpecification::RequestCount];
};

} // namespace TGwrs

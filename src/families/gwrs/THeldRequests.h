#pragma once

#include "families/gwrs/TGwrsSettingsBlock.h"
#include "settings/records/TModbusRequestSpec.h"
#include "settings/records/TSpecification.h"

namespace TGwrs {

// The gateway's requests as it holds them, where the view shows them
// corrected. Learnt from each block the view takes (a read, a save, the
// factory values): a request the correction changed then is held as it was
// before; one it left alone is held as shown. Edits made since change
// nothing here: the gateway holds what it held until a save is taken.
class THeldRequests
{
public:
    // Corrects every request of the block's specifications and keeps those
    // the correction changed as they were.
    void FitTaken(TSpecification (&specs)[TGwrsSettingsBlock::SpecCount]);

    // Request `request` of specification `spec` as the gateway holds it, or
    // null where it holds what the view shows.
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

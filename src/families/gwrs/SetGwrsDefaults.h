#pragma once

struct TGwrsSettingsBlock;

namespace TGwrs {

// Fills the whole block with the gateway's factory values; the trailer is
// left zero, a save computes it. `held` is the block the instrument holds
// (the last one read or saved): its broker host stays while the program
// has no cloud broker host configured.
void SetGwrsDefaults(TGwrsSettingsBlock* block, const TGwrsSettingsBlock& held);

} // namespace TGwrs

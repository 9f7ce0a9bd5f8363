#pragma once

struct TGwrsSettingsBlock;

namespace TGwrs {

// Fills the whole block with the gateway's factory values; the trailer is
// left zero, a save computes it.
void SetGwrsDefaults(TGwrsSettingsBlock* block);

} // namespace TGwrs

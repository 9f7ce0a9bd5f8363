#pragma once

#include "families/gwbt/TGwbtSettingsBlock.h"

namespace TGwbt {

// Factory values of each layout. The whole block, trailer included, is
// cleared first; every field not named stays zero, the device list empty.
// The layouts with a broker also take the block the instrument holds (the
// last one read or saved): its broker host stays while the program has no
// cloud broker host configured.
void SetGwbtRsDefaults(TGwbtSettingsBlock::Rs* block);
void SetGwbtEthernetDefaults(TGwbtSettingsBlock::Ethernet* block, const TGwbtSettingsBlock::Ethernet& held);
void SetGwbtLteDefaults(TGwbtSettingsBlock::Lte* block, const TGwbtSettingsBlock::Lte& held);

} // namespace TGwbt

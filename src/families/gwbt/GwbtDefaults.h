#pragma once

#include "families/gwbt/TGwbtSettingsBlock.h"

namespace TGwbt {

// Factory values of each layout. The whole block, trailer included, is
// cleared first; every field not named stays zero, the device list empty.
void SetGwbtRsDefaults(TGwbtSettingsBlock::Rs* block);
void SetGwbtEthernetDefaults(TGwbtSettingsBlock::Ethernet* block);
void SetGwbtLteDefaults(TGwbtSettingsBlock::Lte* block);

} // namespace TGwbt

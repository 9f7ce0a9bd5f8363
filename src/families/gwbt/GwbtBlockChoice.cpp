/*
 * Maps the two option flags to one of the caller's blocks, returning pointers into it, so the
 * block must outlive the result.
 */
#include "families/gwbt/GwbtBlockChoice.h"

namespace TGwbt {

TBlockChoice ChooseBlock(bool ethernet, bool lte, TGwbtSettingsBlock::Rs* rsBlock,
                         TGwbtSettingsBlock::Ethernet* ethernetBlock, TGwbtSettingsBlock::Lte* lteBlock)
{
    // With both flags set, LayoutOf gives Lte, so lteBlock is returned and the other pointers go
    // unused.
    switch (LayoutOf(ethernet, lte)) {
    case TLayout::Lte:
        return {TLayout::Lte, lteBlock, int(sizeof *lteBlock), &lteBlock->devices, &lteBlock->broker};
    case TLayout::Ethernet:
        return {TLayout::Ethernet, ethernetBlock, int(sizeof *ethernetBlock), &ethernetBlock->devices,
                &ethernetBlock->broker};
    case TLayout::Rs:
        break;
    }
    return {TLayout::Rs, rsBlock, int(sizeof *rsBlock), &rsBlock->devices, nullptr};
}

} // namespace TGwbt

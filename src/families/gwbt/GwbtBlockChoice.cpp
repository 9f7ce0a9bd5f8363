#include "families/gwbt/GwbtBlockChoice.h"

namespace TGwbt {

TBlockChoice ChooseBlock(bool ethernet, bool lte, TGwbtSettingsBlock::Rs* rsBlock,
                         TGwbtSettingsBlock::Ethernet* ethernetBlock, TGwbtSettingsBlock::Lte* lteBlock)
{
    switch (LayoutOf(ethernet, lte)) {
    case TLayout::Lte:
        return {TLayout::Lte, lteBlock, int(sizeof *lteBlock), &lteBlock->devices};
    case TLayout::Ethernet:
        return {TLayout::Ethernet, ethernetBlock, int(sizeof *ethernetBlock), &ethernetBlock->devices};
    case TLayout::Rs:
        break;
    }
    return {TLayout::Rs, rsBlock, int(sizeof *rsBlock), &rsBlock->devices};
}

} // namespace TGwbt

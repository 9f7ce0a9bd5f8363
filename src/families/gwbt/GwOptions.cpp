#include "families/gwbt/GwOptions.h"

#include <cstdint>

namespace TGwbt {

// Byte 2 of the record is the low byte of the type word (the options),
// byte 3 its high byte (the family).
static bool GatewayOption(const char* deviceDescriptor, uint8_t bit)
{
    if (!deviceDescriptor)
        return false;
    const auto options = uint8_t(deviceDescriptor[2]);
    const auto family = uint8_t(deviceDescriptor[3]);
    return (family & 0xFC) == 0x08 && (options & bit) != 0;
}

bool IsGwEthernet(const char* deviceDescriptor)
{
    return GatewayOption(deviceDescriptor, 0x02);
}

bool IsGwLte(const char* deviceDescriptor)
{
    return GatewayOption(deviceDescriptor, 0x08);
}

TLayout LayoutOf(bool ethernet, bool lte)
{
    if (lte)
        return TLayout::Lte;
    if (ethernet)
        return TLayout::Ethernet;
    return TLayout::Rs;
}

TLayout LayoutOf(const char* deviceDescriptor)
{
    return LayoutOf(IsGwEthernet(deviceDescriptor), IsGwLte(deviceDescriptor));
}

} // namespace TGwbt

#include "families/veskme/IsVeskEthernet.h"

#include <cstring>

#include "settings/TDevInfo.h"

namespace TVeskme {

bool IsVeskEthernet(const char* deviceDescriptor)
{
    TDevInfo info;
    std::memcpy(&info, deviceDescriptor, sizeof info);
    const uint16_t type = info.DeviceType;
    if ((type & TDevInfo::DEV_FAMILY_MASK) == TDevInfo::DEV_FAMILY_TRANSMITTER)
        return (type & TDevInfo::DEV_OPT_ETHERNET) != 0;
    // Older transmitters carry a bare model code instead of family bits.
    return type == TDevInfo::DEV_LEGACY_0108 || type == TDevInfo::DEV_LEGACY_0105;
}

} // namespace TVeskme

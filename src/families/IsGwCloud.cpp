/*
 * Copies the raw record into a TDevInfo and tests its option bit and family; null gives false.
 */
#include "families/IsGwCloud.h"

#include <cstring>

#include "settings/TDevInfo.h"

bool IsGwCloud(const char* deviceDescriptor)
{
    if (!deviceDescriptor)
        return false;
    TDevInfo info;
    std::memcpy(&info, deviceDescriptor, sizeof info);
    return (info.DeviceType & TDevInfo::DEV_OPT_CLOUD) != 0 && info.Family() == TDevInfo::DEV_FAMILY_GATEWAY;
}

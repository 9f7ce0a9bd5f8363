/*
 * Turns the 16-bit type word into yes/no answers and one settings-block variant, with no state
 * kept between calls. The interface and option tests share one helper that wants both the bit and
 * the logger family, while the model tests compare masked high bytes.
 */
#include "families/qiv/QivDeviceType.h"

#include <cstring>

#include "settings/TDevInfo.h"

namespace TQiv {

namespace {

bool LoggerWith(uint16_t deviceType, uint16_t bit)
{
    return (deviceType & bit) != 0 && (deviceType & TDevInfo::DEV_FAMILY_MASK) == TDevInfo::DEV_FAMILY_LOGGER;
}

} // namespace

bool IsQivRs485(uint16_t deviceType)
{
    return LoggerWith(deviceType, TDevInfo::DEV_OPT_RS485);
}

bool IsQivWifi(uint16_t deviceType)
{
    return LoggerWith(deviceType, TDevInfo::DEV_OPT_WIFI);
}

bool IsQivLte(uint16_t deviceType)
{
    return LoggerWith(deviceType, TDevInfo::DEV_OPT_LTE);
}

bool IsQivCloud(uint16_t deviceType)
{
    return LoggerWith(deviceType, TDevInfo::DEV_OPT_CLOUD);
}

bool IsQivOption80(uint16_t deviceType)
{
    return LoggerWith(deviceType, TDevInfo::DEV_OPT_SENSOR);
}

// The model bits sit right above the family bit: high byte 5 or 7 has CO2,
// 6 or 7 has the alarm.
bool IsQivCo2Model(uint16_t deviceType)
{
    // The mask leaves out only the alarm bit of the high byte, so 0x0700 gives 0x0500 and matches,
    // while 0x0600 does not.
    return (deviceType & 0xFD00) == (TDevInfo::DEV_FAMILY_LOGGER | TDevInfo::DEV_QIV_CO2);
}

bool IsQivAlarmModel(uint16_t deviceType)
{
    return (deviceType & 0xFE00) == (TDevInfo::DEV_FAMILY_LOGGER | TDevInfo::DEV_QIV_ALARM);
}

uint16_t DeviceTypeOf(const char* deviceDescriptor)
{
    TDevInfo info;
    // Copying into a local record lets the descriptor start at an unaligned address.
    std::memcpy(&info, deviceDescriptor, sizeof info);
    return info.DeviceType;
}

TQivVariant QivVariant(uint16_t deviceType)
{
    if (IsQivLte(deviceType))
        return TQivVariant::Lte;
    if (IsQivWifi(deviceType))
        return TQivVariant::Wifi;
    if (IsQivRs485(deviceType))
        return TQivVariant::Rs485;
    return TQivVariant::None;
}

} // namespace TQiv

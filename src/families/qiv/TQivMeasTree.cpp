#include "families/qiv/TQivMeasTree.h"

#include "families/qiv/QivDeviceType.h"
#include "settings/TDevInfo.h"
#include "settings/items/TDevInfoItem.h"
#include "settings/items/TModemstateItems.h"
#include "settings/items/TQivLinkState.h"
#include "settings/items/TQivMeasItems.h"

namespace TQiv {

TQivMeasTree::TQivMeasTree(const char* deviceDescriptor, const TQivMeasData* meas, const TQivLinkState* link,
                           const TQivMeasState* state, QWidget* parent)
    : TSettingsTreewidget(parent)
{
    const uint16_t type = DeviceTypeOf(deviceDescriptor);
    // The descriptor is the connection's own identification record, a
    // whole TDevInfo where it lies, so it is read in place.
    auto* info = reinterpret_cast<const TDevInfo*>(deviceDescriptor);
    groups.append(new TDevInfoItem(info, this));
    groups.append(new TQivMeasItems(meas, IsQivCo2Model(type), state, this));
    if (IsQivWifi(type) || IsQivLte(type))
        groups.append(new TModemstateItems(IsQivLte(type) ? 1 : 0, &link->status, link->texts, this));
}

} // namespace TQiv

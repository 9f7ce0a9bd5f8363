#include "families/veskme/TVeskMeasTree.h"

#include "settings/TDevInfo.h"
#include "settings/items/TDevInfoItem.h"
#include "settings/items/TVeskMeasItems.h"

namespace TVeskme {

TVeskMeasTree::TVeskMeasTree(const char* deviceDescriptor, const TVeskMeasData* meas, QWidget* parent)
    : TSettingsTreewidget(parent)
{
    // The descriptor is the connection's own identification record, a
    // whole TDevInfo where it lies, so it is read in place.
    auto* info = reinterpret_cast<const TDevInfo*>(deviceDescriptor);
    auto* devInfoItem = new TDevInfoItem(info, this);
    measItems = new TVeskMeasItems(meas, this);
    groups.append(devInfoItem);
    groups.append(measItems);
}

} // namespace TVeskme

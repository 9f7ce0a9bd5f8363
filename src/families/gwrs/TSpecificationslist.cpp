#include "families/gwrs/TSpecificationslist.h"

#include "families/gwrs/TGwrsSettingsBlock.h"
#include "settings/TGlobalSettingsDelegate.h"
#include "settings/items/TOnespecItem.h"

namespace TGwrs {

TSpecificationslist::TSpecificationslist(uint8_t* specs, QWidget* parent)
    : TSettingsTreewidget(parent), specs(specs)
{
    delegate = new TGlobalSettingsDelegate(this);
    constexpr int addonsOffset = int(sizeof(TSpecification)) * TGwrsSettingsBlock::SpecCount;
    for (int i = 0; i < TGwrsSettingsBlock::SpecCount; ++i) {
        auto* spec = reinterpret_cast<TSpecification*>(specs + int(sizeof(TSpecification)) * i);
        auto* addon = reinterpret_cast<TSpecMqttAddon*>(specs + addonsOffset + int(sizeof(TSpecMqttAddon)) * i);
        specItems.append(new TOnespecItem(spec, addon, tr("Спецификация №%1").arg(i), this, delegate));
    }
    setItemDelegate(delegate);
}

TSpecificationslist::~TSpecificationslist() = default;

void TSpecificationslist::Refresh()
{
    for (TOnespecItem* item : specItems)
        item->UpdateView();
}

} // namespace TGwrs

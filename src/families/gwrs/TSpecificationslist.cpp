/*
 * Builds one item group per specification and pairs it with the add-on of the same index, both
 * found by offset from one byte pointer. The groups live in specItems, so Refresh is overridden to
 * update them from there. SetHeld passes pointers from the held table to the request items.
 */
#include "families/gwrs/TSpecificationslist.h"

#include "families/gwrs/TGwrsSettingsBlock.h"
#include "families/gwrs/THeldRequests.h"
#include "settings/TGlobalSettingsDelegate.h"
#include "settings/items/TOnespecItem.h"
#include "settings/items/TRequestItem.h"

namespace TGwrs {

TSpecificationslist::TSpecificationslist(uint8_t* specs, QWidget* parent)
    : TSettingsTreewidget(parent), specs(specs)
{
    delegate = new TGlobalSettingsDelegate(this);
    // Three specifications of 124 bytes put the add-ons at 372; add-on 1, of 192 bytes, then
    // starts at 564.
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

void TSpecificationslist::SetHeld(const THeldRequests& held)
{
    // List positions serve as indexes into the held table, so the items must keep the order of the
    // block's specifications and requests.
    for (int s = 0; s < specItems.size(); ++s) {
        const QList<TRequestItem*>& requests = specItems.at(s)->RequestItems();
        for (int r = 0; r < requests.size(); ++r)
            requests.at(r)->SetHeld(held.Held(s, r));
    }
}

} // namespace TGwrs

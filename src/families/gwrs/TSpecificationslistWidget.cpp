/*
 * Wraps the specifications tree in a page that transfers the whole block, and passes the held
 * requests on to that tree.
 */
#include "families/gwrs/TSpecificationslistWidget.h"

#include "families/gwrs/LimitExchangeSize.h"
#include "families/gwrs/TGwrsSettingsBlock.h"
#include "families/gwrs/TSpecificationslist.h"

namespace TGwrs {

TSpecificationslistWidget::TSpecificationslistWidget(ModbusClientBase* client, TGwrsSettingsBlock* block,
                                                     QWidget* parent)
    : TSettingsWidgetBase(client, block, int(sizeof(TGwrsSettingsBlock)), parent)
{
    // The pointer serves for the add-ons too: they follow the specifications directly, and the
    // tree reaches them by offset.
    SetSettingsWidget(new TSpecificationslist(reinterpret_cast<uint8_t*>(block->specs), this));
    LimitExchangeSize(request);
}

void TSpecificationslistWidget::SetHeld(const THeldRequests& held)
{
    // The page's view is the tree its constructor made.
    static_cast<TSpecificationslist*>(view)->SetHeld(held);
}

} // namespace TGwrs

/*
 * Shows the gateway's own records in a tree, while the page's request carries all 2200 bytes, so a
 * save here also sends the device list and specifications.
 */
#include "families/gwrs/TSettingsWidget.h"

#include "families/gwrs/LimitExchangeSize.h"
#include "families/gwrs/TGwrsSettingsBlock.h"
#include "families/gwrs/TGwrsSettingsTree.h"

namespace TGwrs {

TSettingsWidget::TSettingsWidget(ModbusClientBase* client, bool cloudFlag, TGwrsSettingsBlock* block,
                                 QWidget* parent)
    : TSettingsWidgetBase(client, block, int(sizeof(TGwrsSettingsBlock)), parent)
{
    SetSettingsWidget(new TGwrsSettingsTree(cloudFlag, block, this));
    LimitExchangeSize(request);
}

} // namespace TGwrs

/*
 * Builds the page around a table laid over the block's device list and puts an extra button into
 * the base's row. A click passes through the event loop to OnAddButClick, which asks the table for
 * a new device. The page's request spans the whole block, so the other settings travel with the
 * list.
 */
#include "families/gwrs/TDeviceslistWidget.h"

#include <QHBoxLayout>

#include "families/gwrs/LimitExchangeSize.h"
#include "families/gwrs/TGwrsSettingsBlock.h"
#include "settings/items/TDeviceslistTable.h"
#include "widgets/TButton.h"

namespace TGwrs {

TDeviceslistWidget::TDeviceslistWidget(ModbusClientBase* client, bool cloudFlag, TGwrsSettingsBlock* block,
                                       QStringList* deviceNames, QWidget* parent)
    : TSettingsWidgetBase(client, block, int(sizeof(TGwrsSettingsBlock)), parent)
{
    addButton = new TButton(tr("Добавить"), 0, QStringLiteral(":/qrc/icons/add_default.png"),
                            QStringLiteral(":/qrc/icons/add_pressed.png"), QStringLiteral(":/qrc/icons/add_hover.png"),
                            QStringLiteral(":/qrc/icons/add_disabled.png"), this);
    devicesTable = new TDeviceslistTable(block->devices, cloudFlag, deviceNames, this);
    SetSettingsWidget(devicesTable);
    // At the left end of the button row, before the spacer and the base's
    // buttons.
    buttonLayout->insertWidget(0, addButton, 0, Qt::AlignLeft);
    BindToBlock(addButton);
    connect(addButton, &TButton::clicked, this, &TDeviceslistWidget::OnAddButClick, Qt::QueuedConnection);
    LimitExchangeSize(request);
}

void TDeviceslistWidget::OnAddButClick()
{
    // The click is delivered queued, so the block's state may have changed since the press; it is
    // tested on arrival.
    if (!IsBlockFilled())
        return;
    devicesTable->AddDevice();
}

} // namespace TGwrs

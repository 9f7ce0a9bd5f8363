/*
 * Builds the page that edits the sensor list held in the gateway's settings block and wires its
 * add button. ChooseBlock turns the two model flags and the three block pointers into one choice:
 * the base class takes its block and size, the table its device list and layout. A click adds a
 * row only when the base reports the block as filled.
 */
#include "families/gwbt/TBtdeviceslistWidget.h"

#include <QtWidgets/QHBoxLayout>

#include <algorithm>

#include "families/gwbt/GwbtBlockChoice.h"
#include "settings/items/TBtdeviceslistTable.h"
#include "widgets/TButton.h"

namespace TGwbt {

// The choice is made twice here because the base must be constructed before the body can keep the
// result in a local.
TBtdeviceslistWidget::TBtdeviceslistWidget(ModbusClientBase* client, bool ethernet, bool lte,
                                           TGwbtSettingsBlock::Rs* rsBlock,
                                           TGwbtSettingsBlock::Ethernet* ethernetBlock,
                                           TGwbtSettingsBlock::Lte* lteBlock, QStringList* deviceNames,
                                           QWidget* parent)
    : TSettingsWidgetBase(client, ChooseBlock(ethernet, lte, rsBlock, ethernetBlock, lteBlock).block,
                          ChooseBlock(ethernet, lte, rsBlock, ethernetBlock, lteBlock).size, parent)
{
    const TBlockChoice choice = ChooseBlock(ethernet, lte, rsBlock, ethernetBlock, lteBlock);
    addButton = new TButton(tr("Добавить"), 0, QStringLiteral(":/qrc/icons/add_default.png"),
                            QStringLiteral(":/qrc/icons/add_pressed.png"),
                            QStringLiteral(":/qrc/icons/add_hover.png"),
                            QStringLiteral(":/qrc/icons/add_disabled.png"), this);
    // Zones are a matter of the network variants only.
    devicesTable = new TBtdeviceslistTable(choice.devices->devices, choice.layout != TLayout::Rs, deviceNames, this);
    SetSettingsWidget(devicesTable);
    buttonLayout->insertWidget(0, addButton, 0, Qt::AlignLeft);
    BindToBlock(addButton);
    connect(addButton, &QPushButton::clicked, this, &TBtdeviceslistWidget::OnAddButClick, Qt::QueuedConnection);
    request->bytesPerRequest = std::min<uint32_t>(uint32_t(settingsSize), SettingsBytesPerExchange);
}

void TBtdeviceslistWidget::OnAddButClick()
{
    // The click arrives through the event queue, so the block's state is tested when the slot
    // runs, not when the button was pressed.
    if (!IsBlockFilled())
        return;
    devicesTable->AddDevice();
}

} // namespace TGwbt

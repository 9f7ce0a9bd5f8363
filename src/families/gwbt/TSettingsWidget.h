#pragma once

#include "families/gwbt/TGwbtSettingsBlock.h"
#include "settings/TSettingsWidgetBase.h"

namespace TGwbt {

// The gateway's settings page: interface, MQTT, time and sensor-timeout
// settings of the block of its layout.
class TSettingsWidget : public TSettingsWidgetBase
{
    Q_OBJECT

public:
    TSettingsWidget(ModbusClientBase* client, bool ethernet, bool cloudFlag, bool lte,
                    TGwbtSettingsBlock::Rs* rsBlock, TGwbtSettingsBlock::Ethernet* ethernetBlock,
                    TGwbtSettingsBlock::Lte* lteBlock, QWidget* parent);

    // The page's transfer request, for the view's list of requests.
    ModbusClientBase::TRequest* Request() const { return request; }
};

} // namespace TGwbt

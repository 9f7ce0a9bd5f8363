#pragma once

#include "families/veskme/TVeskSettingsBlock.h"
#include "settings/TSettingsWidgetBase.h"

namespace TVeskme {

// The transmitter's settings page, on the block of its variant.
class TSettingsWidget : public TSettingsWidgetBase
{
    Q_OBJECT

public:
    TSettingsWidget(ModbusClientBase* client, const char* deviceDescriptor, TVeskSettingsBlock::Rs* rsBlock,
                    TVeskSettingsBlock::Ethernet* ethernetBlock, QWidget* parent);

    // The page's transfer request, for the view's list of requests.
    ModbusClientBase::TRequest* Request() const { return request; }
};

} // namespace TVeskme

#pragma once

#include "settings/TSettingsWidgetBase.h"

struct TGwrsSettingsBlock;

namespace TGwrs {

class THeldRequests;

// "Спецификации": the request specifications, on the whole block.
class TSpecificationslistWidget : public TSettingsWidgetBase
{
    Q_OBJECT

public:
    TSpecificationslistWidget(ModbusClientBase* client, TGwrsSettingsBlock* block, QWidget* parent);

    ModbusClientBase::TRequest* Request() const { return request; }

    // What the gateway holds of the requests shown corrected; shown with the
    // next ShowSettings. `held` outlives the page.
    void SetHeld(const THeldRequests& held);
};

} // namespace TGwrs

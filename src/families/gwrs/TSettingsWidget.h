#pragma once

#include "settings/TSettingsWidgetBase.h"

struct TGwrsSettingsBlock;

namespace TGwrs {

// "Настройки": the gateway's own settings, on the whole block.
class TSettingsWidget : public TSettingsWidgetBase
{
    Q_OBJECT

public:
    TSettingsWidget(ModbusClientBase* client, bool cloudFlag, TGwrsSettingsBlock* block, QWidget* parent);

    // The page's transfer request, for the view's list of requests.
    ModbusClientBase::TRequest* Request() const { return request; }
};

} // namespace TGwrs

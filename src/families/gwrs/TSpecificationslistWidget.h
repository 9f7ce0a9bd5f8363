#pragma once

#include "settings/TSettingsWidgetBase.h"

struct TGwrsSettingsBlock;

namespace TGwrs {

// "Спецификации": the request specifications, on the whole block.
class TSpecificationslistWidget : public TSettingsWidgetBase
{
    Q_OBJECT

public:
    TSpecificationslistWidget(ModbusClientBase* client, TGwrsSettingsBlock* block, QWidget* parent);

    ModbusClientBase::TRequest* Request() const { return request; }
};

} // namespace TGwrs

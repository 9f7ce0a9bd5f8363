#pragma once

#include <cstdint>

#include "families/TMeasurePageBase.h"
#include "settings/items/TQivLinkState.h"
#include "settings/items/TQivMeasData.h"
#include "settings/items/TQivMeasState.h"

namespace TQiv {

class TQivMeasTree;

// The logger's measurement page. Every cycle reads the channel state, the
// readings and the link state, in that order; the tree is refreshed right
// after the readings arrive, so the modem rows show the link state of the
// cycle before.
class TMeasWidget : public TMeasurePageBase
{
    Q_OBJECT

public:
    static constexpr int PollPeriodMs = 2000;

    TMeasWidget(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent);
    ~TMeasWidget() override;

    TQivMeasTree* Tree() const { return tree; }

public slots:
    void OnMeasDataPollingTimer();
    void OnModbusPollingFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest);

private:
    // Shown as "not connected" until a link-state read says otherwise.
    void MarkLinkLost();
    void Fail();

    TQivMeasTree* tree;
    const char* deviceDescriptor;
    TQivMeasData measData;
    TQivMeasState measState;
    TQivLinkState linkState;
    ModbusClientBase::TRequest* stateRequest;
    ModbusClientBase::TRequest* measRequest;
    ModbusClientBase::TRequest* linkRequest;
};

} // namespace TQiv

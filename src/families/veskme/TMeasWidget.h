#pragma once

#include <cstdint>

#include "families/TMeasurePageBase.h"
#include "settings/items/TVeskMeasData.h"

namespace TVeskme {

class TVeskMeasTree;

// The transmitter's measurement page. Every cycle reads the sensor-fault
// input, then the readings; the readings are shown as read and marked when
// the transmitter reports its sensor faulty.
class TMeasWidget : public TMeasurePageBase
{
    Q_OBJECT

public:
    static constexpr int PollPeriodMs = 2000;

    TMeasWidget(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent);
    ~TMeasWidget() override;

    TVeskMeasTree* Tree() const { return tree; }

public slots:
    void OnMeasDataPollingTimer();
    void OnModbusPollingFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest);

private:
    TVeskMeasTree* tree;
    TVeskMeasData measData;
    bool sensorError = false;
    // Discrete input 40, read without a buffer: its state is the answer's
    // first data byte.
    ModbusClientBase::TRequest* sensorRequest;
    ModbusClientBase::TRequest* measRequest;
};

} // namespace TVeskme

#pragma once

#include <QStringList>

#include <cstdint>

#include "families/TMeasurePageBase.h"

struct TRsDevice;

namespace TGwrs {

class TMonitorTree;

// The RS-485 gateway's monitor: its whole monitor image read every five
// seconds and shown per configured slave.
class TRsMonitorWidget : public TMeasurePageBase
{
    Q_OBJECT

public:
    static constexpr int PollPeriodMs = 5000;
    static constexpr int ImageSize = 3840;       // input registers 0..1919

    TRsMonitorWidget(ModbusClientBase* client, const char* deviceDescriptor, bool cloudFlag, TRsDevice* devices,
                     QStringList* deviceNames, QWidget* parent);
    ~TRsMonitorWidget() override;

    // Drops the per-slave rows; they are built again from the working block
    // at the next successful read.
    void ClearRequestItems();

    TMonitorTree* Tree() const { return monitorTree; }

public slots:
    void OnMonitorPollingTimer();
    void OnModbusRsFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest);

private:
    TMonitorTree* monitorTree;
    uint8_t monitorData[ImageSize];
    ModbusClientBase::TRequest* monitorRequest;
};

} // namespace TGwrs

#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>

#include "families/TMeasurePageBase.h"
#include "families/gwbt/TGwbtState.h"

struct TBtDevicesList;

namespace TGwbt {

class TMonitorTree;

// The gateway's monitor page. It reads the Bluetooth module's version once,
// then polls the sensor table and the gateway's state, with a pause of
// three seconds between cycles.
class TBtMonitorWidget : public TMeasurePageBase
{
    Q_OBJECT

public:
    static constexpr int PollPeriodMs = 3000;
    static constexpr int SensorTableBytes = 1200;
    // Bytes per exchange of the table and state reads.
    static constexpr uint32_t MaxBytesPerExchange = 224;

    // `devices` is the device list of the working block of the gateway's
    // layout, `deviceNames` the view's sensor model names.
    TBtMonitorWidget(ModbusClientBase* client, const char* deviceDescriptor, TBtDevicesList* devices,
                     QStringList* deviceNames, QWidget* parent);
    ~TBtMonitorWidget() override;

    TMonitorTree* Tree() const { return monitorTree; }

    // The table as read holds the registers in the transfer's 4-byte group
    // order; afterwards register k lies at bytes 2k..2k+1 as a native 16-bit
    // value, so a 32-bit value in registers k (low half) and k + 1, k even,
    // reads as a native 32-bit value at byte 2k.
    static void RearrangeSensorTable(uint8_t* table, int bytes);

    // What a failed state read leaves in the state record: the link shown
    // as lost, every other bit of the status word kept, and the navigation
    // module shown as not available, without a fix.
    static void WriteLinkLostState(TGwbtState* state);

public slots:
    void OnMonitorPollingTimer();
    void OnModbusMonitorFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest);

private:
    TMonitorTree* monitorTree;
    uint8_t sensorTable[SensorTableBytes];
    uint8_t versionData[8];
    QString versionText;
    TGwbtState gatewayState;
    ModbusClientBase::TRequest* tableRequest;
    ModbusClientBase::TRequest* versionRequest;
    ModbusClientBase::TRequest* stateRequest;
};

} // namespace TGwbt

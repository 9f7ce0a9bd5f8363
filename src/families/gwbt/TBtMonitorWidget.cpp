#include "families/gwbt/TBtMonitorWidget.h"

#include <algorithm>
#include <cstring>

#include "families/gwbt/TMonitorTree.h"
#include "settings/Cp1251.h"

namespace TGwbt {

TBtMonitorWidget::TBtMonitorWidget(ModbusClientBase* client, const char* deviceDescriptor,
                                   TBtDevicesList* devices, QStringList* deviceNames, QWidget* parent)
    : TMeasurePageBase(client, PollPeriodMs, parent)
{
    // Nothing of these is shown before the first state read has completed.
    std::memset(sensorTable, 0xFF, sizeof sensorTable);
    std::memset(versionData, 0, sizeof versionData);
    std::memset(static_cast<void*>(&gatewayState), 0, sizeof gatewayState);

    monitorTree = new TMonitorTree(deviceDescriptor, devices, sensorTable, &versionText, &gatewayState,
                                   deviceNames, this);
    SetView(monitorTree);

    tableRequest = MakeRequest(sensorTable, int(sizeof sensorTable), 4, 0, uint16_t(sizeof sensorTable / 2));
    versionRequest = MakeRequest(versionData, int(sizeof versionData), 3, 1890, 4);
    stateRequest = MakeRequest(&gatewayState, int(sizeof gatewayState), 3, 1900, uint16_t(sizeof gatewayState / 2));
    tableRequest->bytesPerRequest = std::min<uint32_t>(uint32_t(tableRequest->size), MaxBytesPerExchange);
    stateRequest->bytesPerRequest = std::min<uint32_t>(uint32_t(stateRequest->size), MaxBytesPerExchange);

    // Polling starts only once the version read has completed.
    StartPolling(&TBtMonitorWidget::OnMonitorPollingTimer, &TBtMonitorWidget::OnModbusMonitorFinished);
    timer->stop();
    client->AddRequest(versionRequest);
}

TBtMonitorWidget::~TBtMonitorWidget()
{
    // The buffers are this page's members: no exchange may outlive them.
    ReleaseRequests();
}

void TBtMonitorWidget::RearrangeSensorTable(uint8_t* table, int bytes)
{
    for (int group = 0; group + 4 <= bytes; group += 4) {
        std::swap(table[group], table[group + 2]);
        std::swap(table[group + 1], table[group + 3]);
    }
}

void TBtMonitorWidget::WriteLinkLostState(TGwbtState* state)
{
    constexpr uint32_t cleared = (1u << 0) | (1u << 11) | (1u << 12) | (1u << 13);
    constexpr uint32_t set = (1u << 1) | (1u << 14);
    state->link.word0 = 0;
    state->link.status.status = (state->link.status.status & ~cleared) | set;
    // Nothing is known of the navigation module either: it shows as not
    // available, and its last fix is not shown as current.
    state->navigation.flags = (state->navigation.flags & ~TGnssState::DataPresent) | TGnssState::ModuleMissing;
}

void TBtMonitorWidget::OnMonitorPollingTimer()
{
    BeginCycle(tableRequest);
}

void TBtMonitorWidget::OnModbusMonitorFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest)
{
    if (!IsOwnRequest(prequest))
        return;

    if (prequest == versionRequest) {
        // Read once; a module that does not answer leaves the row empty.
        versionText = error_code == 0
                          ? Cp1251ToString(reinterpret_cast<const char*>(versionData), int(sizeof versionData))
                          : QString();
        timer->setInterval(PollPeriodMs);
        EndCycle();
        return;
    }

    if (prequest == tableRequest) {
        if (error_code != 0) {
            monitorTree->ShowError(tr("Ошибка связи"));
            EndCycle();
            return;
        }
        RearrangeSensorTable(sensorTable, int(sizeof sensorTable));
        ContinueCycle(stateRequest);
        return;
    }

    // The state read ends the cycle.
    if (error_code != 0)
        WriteLinkLostState(&gatewayState);
    monitorTree->Refresh();
    // Until the next table read has succeeded, every sensor reads "no data".
    std::memset(sensorTable, 0xFF, sizeof sensorTable);
    EndCycle();
}

} // namespace TGwbt

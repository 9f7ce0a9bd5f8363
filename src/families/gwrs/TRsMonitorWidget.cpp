/*
 * Polls the slaves' results into a member buffer that the tree reads directly. A timer tick begins
 * a cycle with the one monitor request; its completion either refreshes the tree or shows the
 * error, and then ends the cycle.
 */
#include "families/gwrs/TRsMonitorWidget.h"

#include <cstring>

#include "families/gwrs/LimitExchangeSize.h"
#include "families/gwrs/TMonitorTree.h"

namespace TGwrs {

TRsMonitorWidget::TRsMonitorWidget(ModbusClientBase* client, const char* deviceDescriptor, bool cloudFlag,
                                   TRsDevice* devices, QStringList* deviceNames, QWidget* parent)
    : TMeasurePageBase(client, PollPeriodMs, parent)
{
    std::memset(monitorData, 0, sizeof monitorData);
    monitorTree = new TMonitorTree(deviceDescriptor, cloudFlag, devices, monitorData, deviceNames, this);
    // ImageSize / 2 turns 3840 bytes into 1920 registers of 16 bits.
    monitorRequest = MakeRequest(monitorData, ImageSize, 4, 0, ImageSize / 2);
    SetView(monitorTree);
    // At 224 bytes each the image takes 18 exchanges, 17 full ones and a last one of 32 bytes.
    LimitExchangeSize(monitorRequest);
    StartPolling(&TRsMonitorWidget::OnMonitorPollingTimer, &TRsMonitorWidget::OnModbusRsFinished);
}

TRsMonitorWidget::~TRsMonitorWidget()
{
    // monitorData is this page's member: no exchange may outlive it.
    ReleaseRequests();
}

void TRsMonitorWidget::ClearRequestItems()
{
    monitorTree->ClearRequestItems();
}

void TRsMonitorWidget::OnMonitorPollingTimer()
{
    BeginCycle(monitorRequest);
}

void TRsMonitorWidget::OnModbusRsFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest)
{
    // Another request's completion must not touch the buffer or end this page's cycle.
    if (!IsOwnRequest(prequest))
        return;

    if (error_code == 0) {
        // The refresh has to precede the fill below, which wipes the data it shows.
        monitorTree->Refresh();
        // Every status word now reads "no result" until the next read
        // overwrites it.
        std::memset(monitorData, 0xFF, sizeof monitorData);
    } else {
        monitorTree->ShowError(tr("Ошибка связи"));
    }
    EndCycle();
}

} // namespace TGwrs

/*
 * Polls the transmitter in two-step cycles: the timer slot starts the sensor-fault read, its
 * completion starts the read of the readings, and that completion refreshes the tree and ends the
 * cycle. A failure at either step shows the error and ends the cycle at once.
 */
#include "families/veskme/TMeasWidget.h"

#include <QtGui/QIcon>

#include <cstring>

#include "families/veskme/TVeskMeasTree.h"
#include "settings/TSettingsItemsGroup.h"

namespace TVeskme {

TMeasWidget::TMeasWidget(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent)
    : TMeasurePageBase(client, PollPeriodMs, parent)
{
    std::memset(&measData, 0, sizeof measData);
    tree = new TVeskMeasTree(deviceDescriptor, &measData, this);
    SetView(tree);
    // With no buffer the answer stays in the request, where ResponseByte picks it up.
    sensorRequest = MakeRequest(nullptr, 1, 2, 40, 1);
    measRequest = MakeRequest(&measData, int(sizeof measData), 4, 18, 22);
    StartPolling(&TMeasWidget::OnMeasDataPollingTimer, &TMeasWidget::OnModbusPollingFinished);
}

TMeasWidget::~TMeasWidget()
{
    // measData is this page's member: no exchange may outlive it.
    ReleaseRequests();
}

void TMeasWidget::OnMeasDataPollingTimer()
{
    BeginCycle(sensorRequest);
}

void TMeasWidget::OnModbusPollingFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest)
{
    if (!IsOwnRequest(prequest))
        return;

    if (error_code != 0) {
        tree->ShowError(tr("Ошибка связи"));
        EndCycle();
        return;
    }

    if (prequest == sensorRequest) {
        // Remembered for the second step, which handles a different request and no longer looks at
        // this answer.
        sensorError = sensorRequest->ResponseByte(0) != 0;
        ContinueCycle(measRequest);
        return;
    }

    tree->Refresh();
    if (sensorError)
        tree->MeasItems()->SetState(false, false, QIcon(QStringLiteral(":/qrc/icons/offline.png")),
                                    tr("Ошибка датчика"));
    EndCycle();
}

} // namespace TVeskme

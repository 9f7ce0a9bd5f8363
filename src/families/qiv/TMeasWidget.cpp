#include "families/qiv/TMeasWidget.h"

#include <cstring>

#include "families/qiv/TQivMeasTree.h"

namespace TQiv {

TMeasWidget::TMeasWidget(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent)
    : TMeasurePageBase(client, PollPeriodMs, parent), deviceDescriptor(deviceDescriptor)
{
    std::memset(&measData, 0, sizeof measData);
    std::memset(&measState, 0, sizeof measState);
    std::memset(&linkState, 0, sizeof linkState);
    tree = new TQivMeasTree(deviceDescriptor, &measData, &linkState, &measState, this);
    SetView(tree);
    stateRequest = MakeRequest(&measState, int(sizeof measState), 4, 80, 8);
    measRequest = MakeRequest(&measData, int(sizeof measData), 4, 0, 52);
    linkRequest = MakeRequest(&linkState, int(sizeof linkState), 3, 1900, 28);
    MarkLinkLost();
    StartPolling(&TMeasWidget::OnMeasDataPollingTimer, &TMeasWidget::OnModbusPollingFinished);
}

TMeasWidget::~TMeasWidget()
{
    // The buffers are this page's members: no exchange may outlive them.
    ReleaseRequests();
}

void TMeasWidget::MarkLinkLost()
{
    constexpr uint32_t fields = (TQivLinkStatus::TwoBits << TQivLinkStatus::ModemStateShift)
                                | (TQivLinkStatus::TwoBits << TQivLinkStatus::LinkShift)
                                | (TQivLinkStatus::TwoBits << TQivLinkStatus::MqttInitShift);
    constexpr uint32_t lost = (TQivLinkStatus::NotApplicable << TQivLinkStatus::ModemStateShift)
                              | (0u << TQivLinkStatus::LinkShift)
                              | (TQivLinkStatus::NotApplicable << TQivLinkStatus::MqttInitShift);
    static_assert(lost == 0x4002, "modem not applicable, no link, MQTT not applicable");
    linkState.word0 = 0;
    linkState.status.status = (linkState.status.status & ~fields) | lost;
}

void TMeasWidget::Fail()
{
    tree->ShowError(tr("Ошибка связи"));
    MarkLinkLost();
    EndCycle();
}

void TMeasWidget::OnMeasDataPollingTimer()
{
    BeginCycle(stateRequest);
}

void TMeasWidget::OnModbusPollingFinished(uint32_t error_code, ModbusClientBase::TRequest* prequest)
{
    if (!IsOwnRequest(prequest))
        return;

    if (prequest == stateRequest) {
        if (error_code != 0) {
            Fail();
            return;
        }
        ContinueCycle(measRequest);
        return;
    }

    if (prequest == measRequest) {
        // Readings that did not arrive are not shown as if they were fresh.
        // The tree is drawn before the link-state read is queued: from then
        // on the worker fills that buffer, and the modem rows show the link
        // state as the previous cycle left it.
        if (error_code != 0)
            tree->ShowError(tr("Ошибка связи"));
        else
            tree->Refresh();
        // The chain goes on to the link state either way.
        ContinueCycle(linkRequest);
        return;
    }

    if (error_code != 0) {
        Fail();
        return;
    }
    EndCycle();
}

} // namespace TQiv

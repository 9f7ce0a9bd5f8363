#pragma once

#include <QtCore/QList>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "modbus/ModbusClientBase.h"

class QCloseEvent;
class QVBoxLayout;

// Common ground of the measurement and monitor pages: a tree in a vertical
// layout, a timer and a fixed chain of requests polled over and over.
//
// One cycle: the timer fires, the timer is stopped and the first request of
// the chain is queued; every completion queues the next one; when the chain
// ends (or a failure ends it) the timer is started again. The period is
// therefore the pause between cycles, and at most one request of the page
// is ever in the client's hands.
//
// Closing the page ends polling for good: nothing more is queued, requests
// still waiting in the client's queue are withdrawn, and a completion that
// arrives afterwards is shown but never restarts the timer.
class TMeasurePageBase : public QWidget
{
    Q_OBJECT

public:
    ~TMeasurePageBase() override;

    bool IsClosed() const { return closed; }
    // The page's fixed requests.
    QList<ModbusClientBase::TRequest*> Requests() const;
    int Period() const { return period; }

protected:
    TMeasurePageBase(ModbusClientBase* client, int periodMs, QWidget* parent);

    // Creates one of the page's fixed requests (one attempt, as every
    // polling request); the page keeps it for its whole life.
    ModbusClientBase::TRequest* MakeRequest(void* data, int size, uint8_t function, uint16_t startRegister,
                                            uint16_t registerCount);

    // Puts the page's view into its layout as the only widget.
    void SetView(QWidget* view);

    // Connects the timer and the client's completions to the derived
    // page's slots and starts the timer: the first cycle begins one period
    // after this call.
    template <class Page>
    void StartPolling(void (Page::*onTimer)(), void (Page::*onFinished)(uint32_t, ModbusClientBase::TRequest*))
    {
        Page* page = static_cast<Page*>(this);
        connect(timer, &QTimer::timeout, page, onTimer, Qt::QueuedConnection);
        connect(client, &ModbusClientBase::Callback, page, onFinished,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        timer->setInterval(period);
        timer->start();
    }

    bool IsOwnRequest(const ModbusClientBase::TRequest* request) const;

    // Timer slot body: stops the timer and queues the first request.
    void BeginCycle(ModbusClientBase::TRequest* first);
    // Completion slot bodies: queue the next request of the chain, or end
    // the cycle. After the page has closed neither queues nor restarts.
    // Once a request is queued its buffer is the worker's until that
    // request's completion: whatever is drawn from it is drawn before.
    void ContinueCycle(ModbusClientBase::TRequest* next);
    void EndCycle();

    // Withdraws the page's queued requests and waits for a running one to
    // finish, so that no exchange can still land in the page's buffers.
    // A derived page whose buffers are its own members calls this first
    // in its destructor.
    void ReleaseRequests();

    void closeEvent(QCloseEvent* event) override;

    ModbusClientBase* client;
    QVBoxLayout* mainLayout;
    QTimer* timer;

private:
    std::vector<std::unique_ptr<ModbusClientBase::TRequest>> requests;
    int period;
    bool closed = false;
};

/*
 * Drives a page's polling through a client whose completions arrive later as queued slot calls.
 * BeginCycle starts a chain, and the derived page's completion slot moves it on with ContinueCycle
 * or finishes it with EndCycle, which rearms the timer. The closed flag, set by closeEvent, stops
 * all three from queuing or rearming.
 */
#include "families/TMeasurePageBase.h"

#include <QtCore/QThread>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QVBoxLayout>

TMeasurePageBase::TMeasurePageBase(ModbusClientBase* client, int periodMs, QWidget* parent)
    : QWidget(parent), client(client), mainLayout(new QVBoxLayout(this)), timer(new QTimer(this)),
      period(periodMs)
{
}

TMeasurePageBase::~TMeasurePageBase()
{
    // The request objects still exist here, but a derived page's members are already destroyed, so
    // buffers kept there need the earlier call.
    ReleaseRequests();
}

ModbusClientBase::TRequest* TMeasurePageBase::MakeRequest(void* data, int size, uint8_t function,
                                                          uint16_t startRegister, uint16_t registerCount)
{
    // Each request is allocated separately, so pointers handed out stay valid when the vector
    // grows.
    requests.push_back(
        std::make_unique<ModbusClientBase::TRequest>(data, size, function, startRegister, registerCount, 1));
    return requests.back().get();
}

void TMeasurePageBase::SetView(QWidget* view)
{
    mainLayout->addWidget(view);
}

QList<ModbusClientBase::TRequest*> TMeasurePageBase::Requests() const
{
    QList<ModbusClientBase::TRequest*> list;
    for (const auto& own : requests)
        list.append(own.get());
    return list;
}

bool TMeasurePageBase::IsOwnRequest(const ModbusClientBase::TRequest* request) const
{
    for (const auto& own : requests)
        if (own.get() == request)
            return true;
    return false;
}

void TMeasurePageBase::BeginCycle(ModbusClientBase::TRequest* first)
{
    timer->stop();
    if (closed)
        return;
    // A request may be queued again only after its completion; the stopped
    // timer already guarantees it, this keeps a stray timeout harmless.
    for (const auto& own : requests)
        if (client->IsBusy(own.get()))
            return;
    client->AddRequest(first);
}

void TMeasurePageBase::ContinueCycle(ModbusClientBase::TRequest* next)
{
    if (closed)
        return;
    client->AddRequest(next);
}

void TMeasurePageBase::EndCycle()
{
    if (closed)
        return;
    timer->start();
}

void TMeasurePageBase::ReleaseRequests()
{
    timer->stop();
    // All are withdrawn before any wait, so none of them can start while another is being waited
    // for.
    for (const auto& own : requests)
        client->RemoveRequest(own.get());
    // The running exchange is bounded by the transport's time-outs; its
    // buffer must stay valid until the worker lets go of it.
    for (const auto& own : requests)
        while (client->IsBusy(own.get()))
            QThread::msleep(2);
}

void TMeasurePageBase::closeEvent(QCloseEvent* event)
{
    // Completions already posted to the event loop see this flag. A running exchange isn't waited
    // for here; ReleaseRequests does that before the requests are freed.
    closed = true;
    timer->stop();
    for (const auto& own : requests)
        client->RemoveRequest(own.get());
    event->accept();
}

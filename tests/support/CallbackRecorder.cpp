/*
 * Collects a client's completions in arrival order and lets a test wait for those of one request.
 * Entries arrive through the event loop, so nothing is recorded while the receiving thread is
 * blocked.
 */
#include "CallbackRecorder.h"

#include <QtCore/QDeadlineTimer>
#include <QtTest/QTest>

TCallbackRecorder::TCallbackRecorder(QObject* parent)
    : QObject(parent)
{
    // A queued connection copies its arguments into an event and needs both types registered under
    // these names.
    qRegisterMetaType<ModbusClientBase::TRequest*>("ModbusClientBase::TRequest*");
    qRegisterMetaType<uint32_t>("uint32_t");
}

void TCallbackRecorder::Attach(ModbusClientBase* client)
{
    // Unique, so attaching twice does not record each completion twice.
    connect(client, &ModbusClientBase::Callback, this, &TCallbackRecorder::OnCallback,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void TCallbackRecorder::OnCallback(uint32_t code, ModbusClientBase::TRequest* request)
{
    entries.append(qMakePair(code, request));
}

int TCallbackRecorder::CountFor(const ModbusClientBase::TRequest* request) const
{
    int n = 0;
    for (const TEntry& e : entries)
        if (e.second == request)
            ++n;
    return n;
}

uint32_t TCallbackRecorder::CodeFor(const ModbusClientBase::TRequest* request) const
{
    for (int i = entries.size() - 1; i >= 0; --i)
        if (entries[i].second == request)
            return entries[i].first;
    return ~0u;
}

bool TCallbackRecorder::WaitFor(const ModbusClientBase::TRequest* request, int timeoutMs, int times)
{
    const QDeadlineTimer deadline(timeoutMs);
    // qWait runs the event loop, which delivers the queued callbacks.
    while (CountFor(request) < times && !deadline.hasExpired())
        QTest::qWait(5);
    return CountFor(request) >= times;
}

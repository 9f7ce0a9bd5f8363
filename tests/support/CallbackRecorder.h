#pragma once

#include "modbus/ModbusClientBase.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>

// A requester as the windows are: connected to a client's Callback with a
// queued, unique connection, recording every completion it is told about
// (its own and everybody else's) in the GUI thread.
class TCallbackRecorder : public QObject
{
    Q_OBJECT

public:
    using TEntry = QPair<uint32_t, ModbusClientBase::TRequest*>;

    explicit TCallbackRecorder(QObject* parent = nullptr);

    void Attach(ModbusClientBase* client);

    QList<TEntry> Entries() const { return entries; }
    int Count() const { return entries.size(); }
    int CountFor(const ModbusClientBase::TRequest* request) const;
    // Code of the last completion of `request`; ~0u when there was none.
    uint32_t CodeFor(const ModbusClientBase::TRequest* request) const;
    // Spins the event loop until `request` has completed `times` times.
    bool WaitFor(const ModbusClientBase::TRequest* request, int timeoutMs = 10000, int times = 1);

public slots:
    void OnCallback(uint32_t code, ModbusClientBase::TRequest* request);

private:
    QList<TEntry> entries;
};

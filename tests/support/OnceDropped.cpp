/*
 * Polls the client from a new thread about once a millisecond and runs the callback after at most
 * 10000 tries.
 */
#include "OnceDropped.h"

#include <QtCore/QThread>

std::thread OnceDropped(const ModbusClientBase* client, const ModbusClientBase::TRequest* queued,
                        std::function<void()> then)
{
    return std::thread([client, queued, then = std::move(then)] {
        for (int ms = 0; ms < 10000 && client->IsBusy(queued); ++ms)
            QThread::msleep(1);
        then();
    });
}

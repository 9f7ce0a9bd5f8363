#pragma once

#include <QObject>

#include "modbus/ModbusClientBase.h"

// Lives in its client's thread and performs the queued requests one by one:
// each is cut into chunks of bytesPerRequest, every chunk tried up to
// `attempts` times, and the outcome handed back through Callback.
class ModbusWorker : public QObject
{
    Q_OBJECT

public:
    explicit ModbusWorker(ModbusClientBase* client);

public slots:
    void processQueue();

private:
    void ProcessRequest(ModbusClientBase::TRequest* request);

    ModbusClientBase* client;
};

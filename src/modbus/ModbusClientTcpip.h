#pragma once

#include <QString>

#include "modbus/ModbusClientBase.h"

class QTcpSocket;

// Modbus TCP: one connection per exchange unless keepConnection is set.
class ModbusClientTcpip : public ModbusClientBase
{
    Q_OBJECT

public:
    struct TSettings
    {
        QString host;
        uint16_t port = 502;
        bool keepConnection = false;
        int timeoutMs = 10000;   // connecting, waiting for the answer, disconnecting
    };

    ModbusClientTcpip();
    explicit ModbusClientTcpip(const ModbusClientTcpip::TSettings& settings);
    ~ModbusClientTcpip() override;

    // Written by the GUI thread; each request takes a copy when it is queued.
    TSettings settings;

protected:
    std::shared_ptr<const TTarget> CaptureTarget() const override;
    void Transaction() override;
    void CloseTransport() override;

private:
    struct TTcpTarget : TTarget
    {
        TSettings settings;
    };

    QTcpSocket* socket;
    // Where a kept connection leads (worker thread).
    QString connectedHost;
    uint16_t connectedPort = 0;
};

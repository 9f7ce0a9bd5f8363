#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QString>

#include "modbus/ModbusClientBase.h"

class QSerialPort;

// Held for the whole of every serial exchange of every serial client.
extern QMutex SerialTransactionMutex;

// Modbus RTU over a serial port, opened and closed around every exchange.
class ModbusClientSerial : public ModbusClientBase
{
    Q_OBJECT

public:
    struct TSettings
    {
        QString portName = QStringLiteral("COM1");   // any system name or device path
        int baudRate = 115200;
        int dataBits = 8;      // QSerialPort::DataBits
        int parity = 0;        // QSerialPort::Parity
        int stopBits = 1;      // QSerialPort::StopBits
        int flowControl = 0;   // QSerialPort::FlowControl
        int timeoutMs = 1000;  // wait for the first byte of the answer
    };

    ModbusClientSerial();
    explicit ModbusClientSerial(const ModbusClientSerial::TSettings& settings);
    ~ModbusClientSerial() override;

    // Written by the GUI thread; each request takes a copy when it is queued.
    TSettings settings;

protected:
    std::shared_ptr<const TTarget> CaptureTarget() const override;
    void Transaction() override;
    void CloseTransport() override;

    // Worker thread; they do nothing here and nothing in the exchange hangs
    // on them. Whether an answer that came late was rightly thrown away
    // depends on when the client wrote its frames and gave up, which only the
    // client knows, and a test has to judge its peer's timing by that rather
    // than by when the peer meant to answer. The frame is about to go out;
    // the wait for the answer's first byte is over, `heard` when one came.
    virtual void FrameGoesOut() {}
    virtual void FirstByteWaitOver(bool heard) { Q_UNUSED(heard); }

private slots:
    void CommPort_ReadyRead();

private:
    struct TSerialTarget : TTarget
    {
        TSettings settings;
    };

    // The exchange on `portName` gave up or got a frame of the wrong length:
    // an answer may still be on its way.
    void MarkUnsettled(const QString& portName);
    // Before the next frame goes out on that line: lets the late answer,
    // due by `grace`, arrive and throws it away.
    void DiscardLateAnswer(const QDeadlineTimer& grace, int quietMs);

    QSerialPort* port;
    // Worker thread: each port whose last exchange left its line unsettled,
    // and until when a late answer is waited for there. Requests queued for
    // other ports may run in between; what they meet says nothing of this
    // line, so only the port's own next exchange takes its mark away.
    QHash<QString, QDeadlineTimer> unsettledPorts;
};

#pragma once

// A Modbus client whose "device" is a register map in memory: every exchange
// frames the chunk through the client's own WriteRequest, the map answers it
// (or a test's plan replaces the answer) and the bytes go back through the
// client's own ReadResponse. Shared by the frame and worker tests.

#include <QBuffer>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QVector>

#include <functional>

#include "support/MemoryImage.h"
#include "modbus/ModbusClientBase.h"

inline QByteArray WithCrc16(QByteArray body)
{
    const uint16_t crc = TestCrc16(body);
    body.append(char(crc & 0xFF));
    body.append(char(crc >> 8));
    return body;
}

inline uint16_t Be16(const QByteArray& bytes, int at)
{
    return uint16_t(uint8_t(bytes.at(at)) << 8 | uint8_t(bytes.at(at + 1)));
}

// Wraps an answer's unit identifier and PDU for the framing of `request`:
// RTU gets a CRC-16, MBAP the header that echoes the request's identifier.
inline QByteArray WrapAnswer(const QByteArray& request, bool mbap, const QByteArray& unitAndPdu)
{
    if (!mbap)
        return WithCrc16(unitAndPdu);
    QByteArray answer = request.left(2);
    answer.append('\0');
    answer.append('\0');
    answer.append(char(unitAndPdu.size() >> 8));
    answer.append(char(unitAndPdu.size() & 0xFF));
    return answer + unitAndPdu;
}

class TFakeClient : public ModbusClientBase
{
public:
    struct TExchange
    {
        QByteArray frame;
        QByteArray answer;
        uint32_t offset = 0;
        uint32_t chunk = 0;
        uint16_t transactionId = 0;
        uint32_t code = 0;
    };
    // The answer to exchange number `index` given the frame sent and the answer
    // the register map would give.
    using TPlan = std::function<QByteArray(int index, const QByteArray& frame, const QByteArray& goodAnswer)>;

    explicit TFakeClient(uint16_t addressAndMode = 247) : ModbusClientBase(addressAndMode, nullptr), registers(65536, 0)
    {
    }
    ~TFakeClient() override { Shutdown(); }

    void SetPlan(TPlan newPlan)
    {
        QMutexLocker lock(&mutex);
        plan = std::move(newPlan);
    }
    void SetImage(int firstRegister, const QByteArray& image)
    {
        QMutexLocker lock(&mutex);
        const QVector<uint16_t> values = ImageToRegisters(image);
        for (int i = 0; i < values.size(); ++i)
            registers[firstRegister + i] = values[i];
    }
    QByteArray Image(int firstRegister, int bytes) const
    {
        QMutexLocker lock(&mutex);
        return RegistersToImage(registers.mid(firstRegister, (bytes + 1) / 2)).left(bytes);
    }
    QList<TExchange> Exchanges() const
    {
        QMutexLocker lock(&mutex);
        return exchanges;
    }
    // One letter per step of the worker: X exchange, P pause between chunks,
    // C transport closed at shutdown.
    QString Events() const
    {
        QMutexLocker lock(&mutex);
        return events;
    }
    // While held, every exchange announces itself on `entered` and waits for a
    // permit on `proceed`.
    void Hold(bool on)
    {
        QMutexLocker lock(&mutex);
        held = on;
    }
    bool WorkerRunning() const { return thread.isRunning(); }

    QSemaphore entered;
    QSemaphore proceed;

protected:
    void Transaction() override
    {
        bool wait;
        {
            QMutexLocker lock(&mutex);
            wait = held;
        }
        if (wait) {
            entered.release();
            proceed.acquire();
        }
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        WriteRequest(&out);
        const QByteArray frame = out.data();

        QByteArray answer;
        {
            QMutexLocker lock(&mutex);
            const QByteArray good = DeviceAnswer(frame);
            answer = plan ? plan(exchanges.size(), frame, good) : good;
        }
        QBuffer in(&answer);
        in.open(QIODevice::ReadOnly);
        ReadResponse(&in);

        QMutexLocker lock(&mutex);
        TExchange exchange;
        exchange.frame = frame;
        exchange.answer = answer;
        exchange.offset = current->offset;
        exchange.chunk = current->chunk;
        exchange.transactionId = current->transactionId;
        exchange.code = result;
        exchanges.append(exchange);
        events += QLatin1Char('X');
    }
    void ChunkPause() override
    {
        QMutexLocker lock(&mutex);
        events += QLatin1Char('P');
    }
    void CloseTransport() override
    {
        QMutexLocker lock(&mutex);
        if (QThread::currentThread() == &thread)
            events += QLatin1Char('C');
    }

private:
    // The register map's own answer (mutex held).
    QByteArray DeviceAnswer(const QByteArray& frame)
    {
        const bool mbap = (ActiveTarget()->addressAndMode >> 8) != 0;
        const QByteArray adu = mbap ? frame.mid(6) : frame.left(frame.size() - 2);
        if (adu.size() < 6)
            return QByteArray();
        const uint8_t function = uint8_t(adu.at(1));
        const uint16_t first = Be16(adu, 2);
        const uint16_t count = Be16(adu, 4);
        QByteArray pdu = adu.left(2);
        switch (function) {
        case 3:
        case 4:
            pdu.append(char(2 * count));
            for (int i = 0; i < count; ++i) {
                pdu.append(char(registers[(first + i) & 0xFFFF] >> 8));
                pdu.append(char(registers[(first + i) & 0xFFFF] & 0xFF));
            }
            break;
        case 2: {
            QByteArray bits((count + 7) / 8, '\0');
            for (int i = 0; i < count; ++i) {
                if (registers[(first + i) & 0xFFFF] != 0)
                    bits[i / 8] = char(bits.at(i / 8) | (1 << (i % 8)));
            }
            pdu.append(char(bits.size()));
            pdu.append(bits);
            break;
        }
        case 16:
            for (int i = 0; i < count && 7 + 2 * i + 1 < adu.size(); ++i)
                registers[(first + i) & 0xFFFF] = Be16(adu, 7 + 2 * i);
            pdu = adu.left(6);
            break;
        case 6:
            registers[first] = count;
            pdu = adu.left(6);
            break;
        default:
            pdu.append(adu.mid(2));
            break;
        }
        return WrapAnswer(frame, mbap, pdu);
    }

    mutable QMutex mutex;
    QVector<uint16_t> registers;
    QList<TExchange> exchanges;
    QString events;
    TPlan plan;
    bool held = false;
};

// Records every completion it is told of, in the GUI thread.
class TCallbackRecorder : public QObject
{
public:
    struct TCall
    {
        uint32_t code;
        ModbusClientBase::TRequest* request;
    };
    void Attach(ModbusClientBase* client)
    {
        connect(client, &ModbusClientBase::Callback, this, &TCallbackRecorder::OnCallback,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    void OnCallback(uint32_t code, ModbusClientBase::TRequest* request)
    {
        if (QThread::currentThread() != thread())
            wrongThread = true;
        calls.append({code, request});
    }
    int CountFor(const ModbusClientBase::TRequest* request) const
    {
        int n = 0;
        for (const TCall& call : calls)
            n += call.request == request ? 1 : 0;
        return n;
    }

    QList<TCall> calls;
    bool wrongThread = false;
};

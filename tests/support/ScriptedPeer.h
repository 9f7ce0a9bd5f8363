#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVector>

#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;
class QTcpServer;
class QTcpSocket;
class TPtyPair;

// What a scripted peer sends back for one request: raw bytes, possibly cut
// into pieces written with pauses between them, or nothing at all.
struct TScriptedAnswer
{
    QList<QByteArray> pieces;
    int firstDelayMs = 0;   // before the first piece
    int pieceDelayMs = 0;   // before each further piece
    bool closeAfter = false; // TCP: close the connection after the last piece

    static TScriptedAnswer Silence() { return {}; }
    // Closes the TCP connection without a byte of answer.
    static TScriptedAnswer Hangup(int delayMs = 0);
    static TScriptedAnswer Whole(const QByteArray& bytes, int delayMs = 0);
    // `bytes` cut after each of `cuts` (byte positions), pieces `pauseMs` apart.
    static TScriptedAnswer Split(const QByteArray& bytes, const QList<int>& cuts, int pauseMs);
};

using TResponder = std::function<TScriptedAnswer(const QByteArray& request)>;

// Raw frame building for scripted answers; CRCs come from MemoryImage.h's
// independent implementations, never from the program.
namespace TestFrames {
// Memory image → data bytes as they travel (registers big-endian).
QByteArray ImageToWire(const QByteArray& image);
// Appends the CRC-16, low byte first.
QByteArray WithRtuCrc(const QByteArray& body);
// An MBAP answer to `request` (transaction and protocol echoed) carrying
// `pdu`, which starts with the unit identifier.
QByteArray Mbap(const QByteArray& request, const QByteArray& unitAndPdu);
// Function, byte count and data of a read answer.
QByteArray ReadPdu(uint8_t function, const QByteArray& wireData);
// The first register and the count of an RTU request or of an MBAP request.
uint16_t RtuFirstRegister(const QByteArray& request);
uint16_t RtuCount(const QByteArray& request);
uint16_t MbapFirstRegister(const QByteArray& request);
uint16_t MbapCount(const QByteArray& request);
}

// Common part: the script and the record of requests received.
class TScriptedPeer : public QObject
{
    Q_OBJECT

public:
    explicit TScriptedPeer(QObject* parent = nullptr);

    // Called for every complete request; no responder means silence.
    void SetResponder(TResponder responder) { this->responder = std::move(responder); }
    QList<QByteArray> Requests() const { return requests; }
    void ClearRequests() { requests.clear(); }
    // When each request came in, and for each piece of an answer the times
    // taken just before it was written and just after (SteadyNowMs()): it
    // started going out no earlier than the one and was out by the other.
    QList<qint64> RequestTimes() const { return requestTimes; }
    QList<qint64> WriteStartTimes() const { return writeStartTimes; }
    QList<qint64> WriteTimes() const { return writeTimes; }

signals:
    void requestReceived(const QByteArray& request);

protected:
    // Schedules the scripted answer; `write` sends bytes if the link still exists.
    void Respond(const QByteArray& request, const std::function<void(const QByteArray&)>& write,
                 const std::function<void()>& close = {});

private:
    TResponder responder;
    QList<QByteArray> requests;
    QList<qint64> requestTimes;
    QList<qint64> writeStartTimes;
    QList<qint64> writeTimes;
};

// A Modbus TCP peer on 127.0.0.1 at a free port, one QTcpServer in the
// thread that creates it (the test's event loop drives it).
class TScriptedTcpPeer : public TScriptedPeer
{
    Q_OBJECT

public:
    explicit TScriptedTcpPeer(QObject* parent = nullptr);
    ~TScriptedTcpPeer() override;

    bool Start();
    uint16_t Port() const;
    int ConnectionCount() const { return connections; }

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);

    QTcpServer* server;
    int connections = 0;
};

// A Modbus RTU peer on the far end of a pseudo-terminal of its own, without
// a relay (TPtyPair::StartDirect): what it writes is on the client's line at
// once, so scripted pauses are what the client sees. The client opens
// PortName().
class TScriptedSerialPeer : public TScriptedPeer
{
    Q_OBJECT

public:
    explicit TScriptedSerialPeer(QObject* parent = nullptr);
    ~TScriptedSerialPeer() override;

    bool Start();
    void Stop();
    QString PortName() const;

    // Bytes written to the line now, whatever the client is doing.
    void Send(const QByteArray& bytes);
    // Writes `bytes` every `periodMs` until called with empty bytes: a line
    // that never falls quiet.
    void SetNoise(const QByteArray& bytes, int periodMs = 5);
    // What the client writes stays unsent until released (TPtyPair).
    bool SetClientOutputStalled(bool stalled);

private:
    void OnReadable();
    void TakeFrames();

    std::unique_ptr<TPtyPair> pty;
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* noise = nullptr;
    QByteArray noiseBytes;
    QByteArray pending;
};

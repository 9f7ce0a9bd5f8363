/*
 * Plays the device side of a Modbus exchange from a script, over TCP or a pseudo-terminal. Each
 * transport collects incoming bytes, cuts complete requests out of them and passes these to the
 * common Respond(), which records the request, asks the responder and writes the answer through a
 * callback of the transport. Delayed pieces are sent by timers, so the thread's event loop must
 * run for them to go out. The frame helpers build answers and read fields of requests.
 */
#include "ScriptedPeer.h"

#include "MemoryImage.h"
#include "PtyPair.h"
#include "SteadyClock.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <fcntl.h>
#include <unistd.h>

namespace {
uint16_t Be16At(const QByteArray& bytes, int index)
{
    // A request too short to hold both bytes reads as 0.
    if (index + 1 >= bytes.size())
        return 0;
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes[index]) << 8) | static_cast<uint8_t>(bytes[index + 1]));
}
}

TScriptedAnswer TScriptedAnswer::Whole(const QByteArray& bytes, int delayMs)
{
    TScriptedAnswer answer;
    answer.pieces.append(bytes);
    answer.firstDelayMs = delayMs;
    return answer;
}

TScriptedAnswer TScriptedAnswer::Hangup(int delayMs)
{
    TScriptedAnswer answer;
    answer.firstDelayMs = delayMs;
    answer.closeAfter = true;
    return answer;
}

TScriptedAnswer TScriptedAnswer::Split(const QByteArray& bytes, const QList<int>& cuts, int pauseMs)
{
    TScriptedAnswer answer;
    int from = 0;
    // Cuts are positions from the start of the bytes and must ascend: 10 bytes cut at 3 and 7 give
    // pieces of 3, 4 and 3. Without cuts the whole is one piece.
    for (int cut : cuts) {
        answer.pieces.append(bytes.mid(from, cut - from));
        from = cut;
    }
    answer.pieces.append(bytes.mid(from));
    answer.pieceDelayMs = pauseMs;
    return answer;
}

namespace TestFrames {
QByteArray ImageToWire(const QByteArray& image)
{
    QByteArray wire;
    for (uint16_t reg : ImageToRegisters(image)) {
        wire.append(static_cast<char>(reg >> 8));
        wire.append(static_cast<char>(reg & 0xFF));
    }
    return wire;
}

QByteArray WithRtuCrc(const QByteArray& body)
{
    const uint16_t crc = TestCrc16(body);
    QByteArray frame = body;
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

QByteArray Mbap(const QByteArray& request, const QByteArray& unitAndPdu)
{
    QByteArray frame = request.left(4);
    // The length field counts the unit identifier and all after it: unit, function, byte count and
    // 4 data bytes make 7, in a frame of 13.
    frame.append(static_cast<char>(unitAndPdu.size() >> 8));
    frame.append(static_cast<char>(unitAndPdu.size() & 0xFF));
    frame.append(unitAndPdu);
    return frame;
}

QByteArray ReadPdu(uint8_t function, const QByteArray& wireData)
{
    QByteArray pdu;
    pdu.append(static_cast<char>(function));
    // The count is a single byte, so the data may not exceed 255 bytes.
    pdu.append(static_cast<char>(wireData.size() & 0xFF));
    pdu.append(wireData);
    return pdu;
}

// An RTU request has the address and function in front of these fields; an MBAP request has a
// 7-byte header and the function, which moves them to 8 and 10.
uint16_t RtuFirstRegister(const QByteArray& request) { return Be16At(request, 2); }
uint16_t RtuCount(const QByteArray& request) { return Be16At(request, 4); }
uint16_t MbapFirstRegister(const QByteArray& request) { return Be16At(request, 8); }
uint16_t MbapCount(const QByteArray& request) { return Be16At(request, 10); }
}

TScriptedPeer::TScriptedPeer(QObject* parent)
    : QObject(parent)
{
}

void TScriptedPeer::Respond(const QByteArray& request, const std::function<void(const QByteArray&)>& write,
                            const std::function<void()>& close)
{
    requests.append(request);
    requestTimes.append(SteadyNowMs());
    // Emitted before the responder is looked at, so a directly connected slot can still set one
    // for this very request.
    emit requestReceived(request);
    if (!responder)
        return;
    const TScriptedAnswer answer = responder(request);
    const auto send = [this, write](const QByteArray& piece) {
        writeStartTimes.append(SteadyNowMs());
        write(piece);
        writeTimes.append(SteadyNowMs());
    };
    // Times count from now, not from the previous write: a first delay of 10 and a pause of 20
    // send three pieces at 10, 30 and 50 ms.
    int at = answer.firstDelayMs;
    for (int i = 0; i < answer.pieces.size(); ++i) {
        if (i > 0)
            at += answer.pieceDelayMs;
        const QByteArray piece = answer.pieces[i];
        // An undelayed first piece leaves within this call. Later ones go through the event loop
        // even with no pause; the timers are bound to this object and lapse with it.
        if (at == 0 && i == 0)
            send(piece);
        else
            QTimer::singleShot(at, this, [send, piece] { send(piece); });
    }
    // Without pieces the close comes after the first delay alone. The serial peer passes no close
    // function, so the flag has no effect there.
    if (answer.closeAfter && close)
        QTimer::singleShot(at, this, close);
}

TScriptedTcpPeer::TScriptedTcpPeer(QObject* parent)
    : TScriptedPeer(parent), server(new QTcpServer(this))
{
    connect(server, &QTcpServer::newConnection, this, &TScriptedTcpPeer::OnNewConnection);
}

TScriptedTcpPeer::~TScriptedTcpPeer() = default;

bool TScriptedTcpPeer::Start()
{
    return server->listen(QHostAddress::LocalHost, 0);
}

uint16_t TScriptedTcpPeer::Port() const
{
    return server->serverPort();
}

void TScriptedTcpPeer::OnNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        ++connections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TScriptedTcpPeer::OnReadyRead(QTcpSocket* socket)
{
    // The stream keeps no request boundaries: the unfinished tail of the last read is kept on the
    // socket itself, apart for each connection.
    QByteArray buffer = socket->property("pending").toByteArray() + socket->readAll();
    while (buffer.size() >= 6) {
        // The length at byte 4 counts what follows the first 6 bytes: a read request carries 6
        // there and is 12 bytes long.
        const int total = 6 + Be16At(buffer, 4);
        if (buffer.size() < total)
            break;
        const QByteArray request = buffer.left(total);
        buffer.remove(0, total);
        // A delayed answer may outlive the socket, which deletes itself after disconnecting; the
        // guard is null by then.
        QPointer<QTcpSocket> guard(socket);
        Respond(request,
            [guard](const QByteArray& bytes) {
                if (guard && guard->state() == QAbstractSocket::ConnectedState) {
                    guard->write(bytes);
                    // Pushes the piece out now, so that it does not wait in the buffer and join
                    // the next.
                    guard->flush();
                }
            },
            [guard] {
                if (guard)
                    guard->disconnectFromHost();
            });
    }
    socket->setProperty("pending", buffer);
}

TScriptedSerialPeer::TScriptedSerialPeer(QObject* parent)
    : TScriptedPeer(parent)
{
}

TScriptedSerialPeer::~TScriptedSerialPeer()
{
    Stop();
}

bool TScriptedSerialPeer::Start()
{
    Stop();
    pty = std::make_unique<TPtyPair>();
    if (!pty->StartDirect())
        return false;
    // The pair owns and closes its descriptor, so this peer works on a duplicate it may close
    // itself. Reading must not block, or the loop in OnReadable() would hang once the line is
    // empty.
    fd = ::dup(pty->FarEndFd());
    if (fd < 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0)
        return false;
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TScriptedSerialPeer::OnReadable);
    return true;
}

void TScriptedSerialPeer::Stop()
{
    SetNoise({});
    // The notifier watches the descriptor and has to go before that is closed.
    delete notifier;
    notifier = nullptr;
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    pty.reset();
    pending.clear();
}

QString TScriptedSerialPeer::PortName() const
{
    return pty ? pty->ClientEnd() : QString();
}

void TScriptedSerialPeer::Send(const QByteArray& bytes)
{
    if (fd >= 0)
        (void)!::write(fd, bytes.constData(), bytes.size());
}

void TScriptedSerialPeer::SetNoise(const QByteArray& bytes, int periodMs)
{
    noiseBytes = bytes;
    if (bytes.isEmpty()) {
        delete noise;
        noise = nullptr;
        return;
    }
    if (!noise) {
        noise = new QTimer(this);
        // The timer reads the member at each tick, so a later call changes the bytes without a new
        // timer.
        connect(noise, &QTimer::timeout, this, [this] { Send(noiseBytes); });
    }
    noise->start(periodMs);
    Send(noiseBytes);
}

bool TScriptedSerialPeer::SetClientOutputStalled(bool stalled)
{
    return pty && pty->SetClientOutputStalled(stalled);
}

void TScriptedSerialPeer::OnReadable()
{
    char bytes[512];
    for (;;) {
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n <= 0)
            break;
        pending.append(bytes, static_cast<int>(n));
    }
    TakeFrames();
}

// The client's requests are reads (8 bytes) or multiple writes (9 + byte
// count); anything else is taken as it came.
void TScriptedSerialPeer::TakeFrames()
{
    while (pending.size() >= 2) {
        const uint8_t function = static_cast<uint8_t>(pending[1]);
        int total = pending.size();
        // Function 6, a single write, is as long as a read: address, function, two 16-bit fields
        // and the CRC.
        if (function == 2 || function == 3 || function == 4 || function == 6) {
            total = 8;
        } else if (function == 16) {
            // Byte 6 holds the data count, so the length is unknown until it has arrived. Two
            // registers give 4 there and 13 in all: 7 in front, 4 of data, 2 of CRC.
            if (pending.size() < 7)
                return;
            total = 9 + static_cast<uint8_t>(pending[6]);
        }
        if (pending.size() < total)
            return;
        const QByteArray request = pending.left(total);
        pending.remove(0, total);
        const int handle = fd;
        Respond(request, [this, handle](const QByteArray& out) {
            if (fd == handle && fd >= 0)
                (void)!::write(fd, out.constData(), out.size());
        });
    }
}

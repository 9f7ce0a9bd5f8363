#include "modbus/ModbusClientTcpip.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>

ModbusClientTcpip::ModbusClientTcpip() : ModbusClientTcpip(TSettings())
{
}

ModbusClientTcpip::ModbusClientTcpip(const ModbusClientTcpip::TSettings& settings)
    : ModbusClientBase(247, nullptr), settings(settings), socket(new QTcpSocket)
{
    // The instrument is always reached directly: no application proxy is
    // looked up for every connection.
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->moveToThread(&thread);
}

ModbusClientTcpip::~ModbusClientTcpip()
{
    Shutdown();
    delete socket;
}

std::shared_ptr<const ModbusClientBase::TTarget> ModbusClientTcpip::CaptureTarget() const
{
    auto target = std::make_shared<TTcpTarget>();
    target->addressAndMode = AddressAndMode();
    target->settings = settings;
    return target;
}

namespace {

// True once the buffered bytes hold the whole answer its MBAP header announces.
bool MbapAnswerComplete(QTcpSocket* socket)
{
    const qint64 available = socket->bytesAvailable();
    if (available < 6)
        return false;
    char header[6];
    if (socket->peek(header, sizeof header) < qint64(sizeof header))
        return false;
    const int length = qFromBigEndian<quint16>(header + 4);
    return available >= 6 + length;
}

} // namespace

void ModbusClientTcpip::Transaction()
{
    const TSettings& target = static_cast<const TTcpTarget*>(ActiveTarget())->settings;
    const int timeoutMs = std::max(target.timeoutMs, 0);

    const bool reuse = target.keepConnection && socket->state() == QAbstractSocket::ConnectedState
                       && connectedHost == target.host && connectedPort == target.port;
    if (!reuse) {
        socket->abort();
        connectedHost.clear();
        socket->connectToHost(target.host, target.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
        if (!socket->waitForConnected(timeoutMs)) {
            socket->abort();
            result = 20;
            return;
        }
        connectedHost = target.host;
        connectedPort = target.port;
    } else {
        // Whatever a kept connection still holds belongs to an earlier exchange.
        socket->readAll();
    }

    WriteRequest(socket);
    // Hand the frame to the system now rather than at the first wait.
    socket->flush();

    // An answer may come in several segments: wait for as much as its header
    // announces, or for the time limit.
    QDeadlineTimer deadline(timeoutMs);
    while (!MbapAnswerComplete(socket)) {
        if (deadline.hasExpired() || !socket->waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    if (socket->bytesAvailable() == 0) {
        result = 23;
        socket->abort();
        return;
    }
    ReadResponse(socket);

    if (target.keepConnection)
        return;
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState && !socket->waitForDisconnected(timeoutMs))
        socket->abort();
}

void ModbusClientTcpip::CloseTransport()
{
    // The socket belongs to the worker thread: it goes with it.
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
    delete socket;
    socket = nullptr;
}

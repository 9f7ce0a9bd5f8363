/*
 * Puts a client on a simulated instrument over TCP or RTU and gives view tests what they need to
 * drive and observe a page. The simulator is started before its client is made, since the port
 * number or the serial port's name is known only then.
 */
#include "support/FamilyRig.h"

#include <QtCore/QDeadlineTimer>
#include <QtTest/QTest>

#include "modbus/ModbusClientSerial.h"
#include "modbus/ModbusClientTcpip.h"
#include "support/AnswerTimeout.h"

namespace familyrig {

const char* LinkName(TLink link)
{
    return link == TLink::Tcp ? "tcp" : "rtu";
}

std::unique_ptr<ModbusClientBase> StartClient(TInstrumentSimulator& sim, TLink link)
{
    if (link == TLink::Tcp) {
        if (!sim.StartTcp())
            return nullptr;
        auto tcp = std::make_unique<ModbusClientTcpip>();
        tcp->settings.host = QStringLiteral("127.0.0.1");
        tcp->settings.port = sim.TcpPort();
        tcp->settings.timeoutMs = kRoomyAnswerTimeoutMs;
        // The low byte of 0x01F7 is 0xF7, which is 247, the same number the serial branch passes.
        tcp->SetAddressAndMode(0x01F7);
        return tcp;
    }
    if (!sim.StartRtu())
        return nullptr;
    auto rtu = std::make_unique<ModbusClientSerial>();
    rtu->settings.portName = sim.RtuPortName();
    rtu->settings.timeoutMs = kRoomyAnswerTimeoutMs;
    rtu->SetAddressAndMode(247);
    return rtu;
}

TButton* FindButton(QWidget* page, const QString& text)
{
    for (TButton* button : page->findChildren<TButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(10);
    // Asked once more, so a condition that came true during the last 10 ms pause still counts
    // after the deadline.
    return done();
}

int CountFrames(const QList<TLoggedFrame>& log, int function, int first)
{
    int count = 0;
    for (const TLoggedFrame& logged : log)
        if (logged.Function() == function && (first < 0 || logged.FirstRegister() == first))
            ++count;
    return count;
}

} // namespace familyrig

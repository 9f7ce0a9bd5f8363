// Modbus TCP client against a libmodbus instrument on loopback and against a
// scripted peer for the answers libmodbus would never send.

#include "support/AnswerTimeout.h"
#include "support/CallbackRecorder.h"
#include "support/FrameWrittenChecks.h"
#include "support/InstrumentSimulator.h"
#include "support/MemoryImage.h"
#include "support/OnceDropped.h"
#include "support/RefusingTcpPort.h"
#include "support/ResultTexts.h"
#include "support/RunRequest.h"
#include "support/ScriptedPeer.h"

#include "modbus/ModbusClientTcpip.h"

#include <QtCore/QElapsedTimer>
#include <QtNetwork/QTcpServer>
#include <QtTest/QtTest>

#include <memory>
#include <thread>
#include <vector>

using TRequest = ModbusClientBase::TRequest;

namespace {

constexpr int kWait = 20000;

std::unique_ptr<ModbusClientTcpip> MakeClient(uint16_t port, int timeoutMs = kRoomyAnswerTimeoutMs)
{
    auto client = std::make_unique<ModbusClientTcpip>();
    client->settings.host = QStringLiteral("127.0.0.1");
    client->settings.port = port;
    client->settings.keepConnection = false;
    client->settings.timeoutMs = timeoutMs;
    client->SetAddressAndMode(503);
    return client;
}

uint16_t TransactionId(const QByteArray& frame)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(frame[0]) | (static_cast<uint8_t>(frame[1]) << 8));
}

// Kinds of scripted answers, each built from the request it answers.
enum class EAnswer {
    Good,
    Split,                 // the good answer in three segments
    Short8,                // 8 bytes only
    WrongTransaction,      // transaction identifier bytes swapped
    WrongProtocol,
    OverLong,              // one byte more than the length field says
    Truncated,             // length field promises more than ever arrives
    ByteCountMismatch,     // byte count 12, 10 data bytes
    OtherFunction,         // function 4 answering function 3 with the right count
    OtherUnit,
    ExceptionZero,
    ExceptionTwenty,
    Hangup,                // connection closed without a byte
    Silence,
};

} // namespace

Q_DECLARE_METATYPE(EAnswer)

class TestTcpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void readsImage_data();
    void readsImage();
    void writesImageInChunks();
    void discreteInputWithoutBuffer_data();
    void discreteInputWithoutBuffer();
    void exceptionAnswers_data();
    void exceptionAnswers();
    void scriptedAnswers_data();
    void scriptedAnswers();
    void writeAcknowledgements_data();
    void writeAcknowledgements();
    void writesSingleRegister();
    void requestWithoutTransferFails_data();
    void requestWithoutTransferFails();
    void refusedConnection();
    void frameWrittenTellsWhetherAFrameWentOut();
    void frameWrittenOnAnEarlierAttemptCounts();
    void silentInstrumentTimesOut();
    void retriesPerChunk_data();
    void retriesPerChunk();
    void requestKeepsTargetCapturedWhenQueued();
    void twoReceiversOnOneClient();
    void withdrawnRequestIsNeverSent();
    void shutdownWhileBusy();
    void destroyWhileBusy();
    void connectionsOfExchanges_data();
    void connectionsOfExchanges();
    void requestsKeepTheirInstrument_data();
    void requestsKeepTheirInstrument();

private:
    TInstrumentSimulator sim;
};

void TestTcpClient::initTestCase()
{
    QVERIFY(sim.StartTcp());
    QVERIFY(sim.TcpPort() != 0);
}

void TestTcpClient::cleanup()
{
    sim.ClearFaults();
    sim.ClearLog();
}

void TestTcpClient::readsImage_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("firstRegister");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bytesPerRequest");
    QTest::addColumn<QList<int>>("chunkCounts");   // registers per exchange

    QTest::newRow("identification") << 3 << 0 << 12 << 12 << QList<int>{6};
    QTest::newRow("legacy identification") << 4 << 100 << 12 << 12 << QList<int>{6};
    QTest::newRow("measurements") << 4 << 0 << 104 << 104 << QList<int>{52};
    QList<int> settings(9, 112);
    settings << 92;
    QTest::newRow("settings block 2200") << 3 << 2000 << 2200 << 224 << settings;
    QList<int> monitor(17, 112);
    monitor << 16;
    QTest::newRow("monitor 3840") << 4 << 0 << 3840 << 224 << monitor;
    QList<int> sensors(5, 112);
    sensors << 40;
    QTest::newRow("sensor table 1200") << 4 << 0 << 1200 << 224 << sensors;
    QTest::newRow("448 in two full chunks") << 3 << 2000 << 448 << 224 << QList<int>{112, 112};
    QTest::newRow("chunk larger than block") << 3 << 1900 << 56 << 224 << QList<int>{28};
}

// The image put into the instrument comes back byte for byte: the 4-byte
// group order holds across chunks, and each chunk asks for the right range.
void TestTcpClient::readsImage()
{
    QFETCH(int, function);
    QFETCH(int, firstRegister);
    QFETCH(int, size);
    QFETCH(int, bytesPerRequest);
    QFETCH(QList<int>, chunkCounts);

    const QByteArray image = WithCrc32Trailer(FillPattern(size - 4, firstRegister + function));
    if (function == 3)
        sim.SetHoldingImage(firstRegister, image);
    else
        sim.SetInputImage(firstRegister, image);
    // Neighbours that must not leak into the buffer.
    const QByteArray fence(8, '\x5A');
    if (function == 3)
        sim.SetHoldingImage(firstRegister + size / 2, fence);
    else
        sim.SetInputImage(firstRegister + size / 2, fence);

    auto client = MakeClient(sim.TcpPort());
    QByteArray buffer(size + 8, '\xEE');
    TRequest request(buffer.data(), size, uint8_t(function), uint16_t(firstRegister), uint16_t(size / 2), 1);
    request.bytesPerRequest = uint32_t(bytesPerRequest);
    QCOMPARE(RunRequest(client.get(), &request, kWait), 0u);
    QCOMPARE(buffer.left(size), image);
    QCOMPARE(buffer.mid(size), QByteArray(8, '\xEE'));

    const QList<TLoggedFrame> log = sim.Log();
    QCOMPARE(log.size(), chunkCounts.size());
    int reg = firstRegister;
    for (int i = 0; i < log.size(); ++i) {
        QCOMPARE(int(log[i].Function()), function);
        QCOMPARE(int(log[i].FirstRegister()), reg);
        QCOMPARE(int(log[i].Count()), chunkCounts[i]);
        QCOMPARE(int(uint8_t(log[i].frame[6])), TInstrumentSimulator::kSlave);
        if (i > 0)
            QCOMPARE(TransactionId(log[i].frame), uint16_t(TransactionId(log[i - 1].frame) + 1));
        reg += chunkCounts[i];
    }
}

// 2200 bytes from register 2000: nine frames of 112 registers and one of 92
// at 3008, each carrying its part of the image in wire order, and the
// instrument ends up holding exactly the image.
void TestTcpClient::writesImageInChunks()
{
    sim.SetHoldingImage(2000, QByteArray(2200 + 8, '\0'));
    const QByteArray image = WithCrc32Trailer(FillPattern(2196, 91));
    QByteArray buffer = image;

    auto client = MakeClient(sim.TcpPort());
    const int connectionsBefore = sim.AcceptedConnections();
    TRequest request(buffer.data(), 2200, 16, 2000, 1100, 3);
    request.bytesPerRequest = 224;
    QCOMPARE(RunRequest(client.get(), &request, kWait), 0u);
    QCOMPARE(buffer, image);   // a write leaves the owner's buffer alone

    const QList<TLoggedFrame> log = sim.Log();
    QCOMPARE(log.size(), 10);
    for (int i = 0; i < 10; ++i) {
        const int count = i < 9 ? 112 : 92;
        QCOMPARE(int(log[i].Function()), 16);
        QCOMPARE(int(log[i].FirstRegister()), 2000 + 112 * i);
        QCOMPARE(int(log[i].Count()), count);
        QCOMPARE(int(uint8_t(log[i].frame[12])), 2 * count);
        QCOMPARE(log[i].frame.mid(13), TestFrames::ImageToWire(image.mid(224 * i, 2 * count)));
    }
    QCOMPARE(sim.HoldingImage(2000, 2200), image);
    QCOMPARE(sim.HoldingImage(2000 + 1100, 8), QByteArray(8, '\0'));
    // One connection per exchange.
    QCOMPARE(sim.AcceptedConnections() - connectionsBefore, 10);
}

void TestTcpClient::discreteInputWithoutBuffer_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestTcpClient::discreteInputWithoutBuffer()
{
    QFETCH(bool, on);
    sim.SetDiscreteInputs(40, {on, !on, true});
    auto client = MakeClient(sim.TcpPort());
    TRequest request(nullptr, 1, 2, 40, 1, 1);
    QCOMPARE(RunRequest(client.get(), &request, kWait), 0u);
    QCOMPARE(request.ResponseByte(0), uint8_t(on ? 1 : 0));
    QCOMPARE(sim.Log().size(), 1);
    QCOMPARE(int(sim.Log()[0].Count()), 1);
}

void TestTcpClient::exceptionAnswers_data()
{
    QTest::addColumn<int>("exception");
    QTest::addColumn<uint32_t>("expected");
    for (int code : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 20, 33, 40, 41, 200, 255})
        QTest::addRow("exception %d", code) << code << uint32_t(code);
    // An exception answer must never read as success.
    QTest::newRow("exception 0") << 0 << 32u;
}

// Whatever code byte the instrument sends comes back as the result, with its
// text, and the buffer keeps what it held.
void TestTcpClient::exceptionAnswers()
{
    QFETCH(int, exception);
    QFETCH(uint32_t, expected);
    sim.SetHoldingImage(1900, FillPattern(56, 3));
    sim.SetException(3, 1900, exception);

    auto client = MakeClient(sim.TcpPort());
    QByteArray buffer(56, '\x11');
    TRequest request(buffer.data(), 56, 3, 1900, 28, 1);
    QCOMPARE(RunRequest(client.get(), &request, kWait), expected);
    QCOMPARE(ModbusClientBase::ErrorText(expected), ExpectedResultText(expected));
    QCOMPARE(buffer, QByteArray(56, '\x11'));
    QCOMPARE(sim.Log().size(), 1);
}

void TestTcpClient::scriptedAnswers_data()
{
    QTest::addColumn<EAnswer>("answer");
    QTest::addColumn<uint32_t>("expected");

    QTest::newRow("good") << EAnswer::Good << 0u;
    QTest::newRow("split into three segments") << EAnswer::Split << 0u;
    QTest::newRow("8 bytes") << EAnswer::Short8 << 26u;
    QTest::newRow("other transaction") << EAnswer::WrongTransaction << 29u;
    QTest::newRow("other protocol") << EAnswer::WrongProtocol << 30u;
    QTest::newRow("over-long") << EAnswer::OverLong << 31u;
    QTest::newRow("truncated") << EAnswer::Truncated << 31u;
    QTest::newRow("byte count mismatch") << EAnswer::ByteCountMismatch << 32u;
    QTest::newRow("function 4 for 3") << EAnswer::OtherFunction << 0u;
    QTest::newRow("other unit") << EAnswer::OtherUnit << 0u;
    QTest::newRow("exception 0") << EAnswer::ExceptionZero << 32u;
    QTest::newRow("exception 20") << EAnswer::ExceptionTwenty << 20u;
    QTest::newRow("hang-up") << EAnswer::Hangup << 23u;
    QTest::newRow("silence") << EAnswer::Silence << 23u;
}

// Answers to a 12-byte read at register 0 (the identification).
void TestTcpClient::scriptedAnswers()
{
    QFETCH(EAnswer, answer);
    QFETCH(uint32_t, expected);

    const QByteArray image = FillPattern(12, 40);
    const QByteArray wire = TestFrames::ImageToWire(image);
    TScriptedTcpPeer peer;
    QVERIFY(peer.Start());
    peer.SetResponder([&](const QByteArray& request) {
        const QByteArray unit(1, '\xF7');
        const QByteArray good = TestFrames::Mbap(request, unit + TestFrames::ReadPdu(3, wire));
        QByteArray bytes = good;
        switch (answer) {
        case EAnswer::Good:
            return TScriptedAnswer::Whole(good);
        case EAnswer::Split:
            return TScriptedAnswer::Split(good, {3, 9}, 40);
        case EAnswer::Short8:
            return TScriptedAnswer::Whole(good.left(8));
        case EAnswer::WrongTransaction:
            std::swap(bytes[0], bytes[1]);
            return TScriptedAnswer::Whole(bytes);
        case EAnswer::WrongProtocol:
            bytes[3] = '\x01';
            return TScriptedAnswer::Whole(bytes);
        case EAnswer::OverLong:
            return TScriptedAnswer::Whole(good + QByteArray(1, '\0'));
        case EAnswer::Truncated:
            return TScriptedAnswer::Whole(good.left(good.size() - 4));
        case EAnswer::ByteCountMismatch:
            return TScriptedAnswer::Whole(TestFrames::Mbap(request, unit + QByteArray("\x03\x0C", 2) + wire.left(10)));
        case EAnswer::OtherFunction:
            return TScriptedAnswer::Whole(TestFrames::Mbap(request, unit + TestFrames::ReadPdu(4, wire)));
        case EAnswer::OtherUnit:
            return TScriptedAnswer::Whole(TestFrames::Mbap(request, QByteArray(1, '\x01') + TestFrames::ReadPdu(3, wire)));
        case EAnswer::ExceptionZero:
            return TScriptedAnswer::Whole(TestFrames::Mbap(request, unit + QByteArray("\x83\x00", 2)));
        case EAnswer::ExceptionTwenty:
            return TScriptedAnswer::Whole(TestFrames::Mbap(request, unit + QByteArray("\x83\x14", 2)));
        case EAnswer::Hangup:
            return TScriptedAnswer::Hangup();
        case EAnswer::Silence:
            break;
        }
        return TScriptedAnswer::Silence();
    });

    // Only silence needs the client to give up, and a short wait tells it as
    // surely; a peer that answers gets the long wait a stall cannot outlast.
    auto client = answer == EAnswer::Silence ? MakeClient(peer.Port(), 600) : MakeClient(peer.Port());
    QByteArray buffer(12, '\x22');
    TRequest request(buffer.data(), 12, 3, 0, 6, 1);
    QCOMPARE(RunRequest(client.get(), &request, kWait), expected);
    QCOMPARE(ModbusClientBase::ErrorText(expected), ExpectedResultText(expected));
    QCOMPARE(buffer, expected == 0 ? image : QByteArray(12, '\x22'));
    QCOMPARE(peer.Requests().size(), 1);
    QCOMPARE(peer.Requests()[0].mid(2), QByteArray::fromHex("0000 0006 F7 03 0000 0006"));
}

void TestTcpClient::writeAcknowledgements_data()
{
    QTest::addColumn<QByteArray>("unitAndPdu");   // of the acknowledgement
    QTest::addColumn<uint32_t>("expected");

    const auto hex = [](const char* text) { return QByteArray::fromHex(text); };
    QTest::newRow("echo") << hex("F7 10 03EE 0002") << 0u;
    QTest::newRow("echo from another unit") << hex("01 10 03EE 0002") << 0u;
    QTest::newRow("3-byte PDU") << hex("F7 10 5A") << 26u;
    QTest::newRow("PDU cut after the start") << hex("F7 10 03EE") << 26u;
    QTest::newRow("two bytes more") << hex("F7 10 03EE 0002 0000") << 32u;
    QTest::newRow("other start register") << hex("F7 10 03EF 0002") << 32u;
    QTest::newRow("other count") << hex("F7 10 03EE 0001") << 32u;
    QTest::newRow("exception") << hex("F7 90 04") << 4u;
}

// Writing the logger's clock (2 registers at 1006): only an acknowledgement
// that is whole and names what was written confirms it.
void TestTcpClient::writeAcknowledgements()
{
    QFETCH(QByteArray, unitAndPdu);
    QFETCH(uint32_t, expected);

    TScriptedTcpPeer peer;
    QVERIFY(peer.Start());
    peer.SetResponder([&](const QByteArray& request) {
        return TScriptedAnswer::Whole(TestFrames::Mbap(request, unitAndPdu));
    });
    auto client = MakeClient(peer.Port());
    QByteArray buffer = LeUint32(0xD0D1D2D3u);
    TRequest request(buffer.data(), 4, 16, 1006, 2, 1);
    QCOMPARE(RunRequest(client.get(), &request, kWait), expected);
    QCOMPARE(ModbusClientBase::ErrorText(expected), ExpectedResultText(expected));
    QCOMPARE(buffer, LeUint32(0xD0D1D2D3u));
    QCOMPARE(peer.Requests().size(), 1);
    QCOMPARE(peer.Requests()[0].mid(2), QByteArray::fromHex("0000 000B F7 10 03EE 0002 04 D0D1D2D3"));
}

// A single-register write against a real server: its acknowledgement (the
// register and value echoed) confirms it, and the register holds the value.
void TestTcpClient::writesSingleRegister()
{
    sim.SetHoldingImage(4, QByteArray(4, '\0'));
    auto client = MakeClient(sim.TcpPort());
    QByteArray buffer = QByteArray::fromHex("3412");   // the value 0x1234, native
    TRequest request(buffer.data(), 2, 6, 5, 1, 1);
    QCOMPARE(RunRequest(client.get(), &request, kWait), 0u);
    QCOMPARE(sim.Log().size(), 1);
    QCOMPARE(sim.Log()[0].frame.mid(6), QByteArray::fromHex("F7 06 0005 1234"));
    // Register 5 is the low half of the group that starts at register 4.
    QCOMPARE(sim.HoldingImage(4, 4), QByteArray::fromHex("3412 0000"));
}

void TestTcpClient::requestWithoutTransferFails_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bytesPerRequest");
    QTest::newRow("size 0") << 0 << 12;
    QTest::newRow("0 bytes per exchange") << 12 << 0;
}

// A request that describes no transfer must not pass for a successful one,
// and reaches no instrument.
void TestTcpClient::requestWithoutTransferFails()
{
    QFETCH(int, size);
    QFETCH(int, bytesPerRequest);
    auto client = MakeClient(sim.TcpPort());
    TCallbackRecorder recorder;
    recorder.Attach(client.get());
    QByteArray buffer(12, '\x12');
    TRequest request(buffer.data(), 12, 3, 0, 6, 1);
    request.size = size;
    request.bytesPerRequest = uint32_t(bytesPerRequest);
    client->AddRequest(&request);
    QVERIFY(recorder.WaitFor(&request, kWait));
    QCOMPARE(recorder.CodeFor(&request), 25u);
    QCOMPARE(sim.Log().size(), 0);
    QCOMPARE(buffer, QByteArray(12, '\x12'));
}

void TestTcpClient::refusedConnection()
{
    uint16_t closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    auto client = MakeClient(closedPort, 2000);
    QByteArray buffer(12, '\x33');
    TRequest request(buffer.data(), 12, 3, 0, 6, 3);
    QCOMPARE(RunRequest(client.get(), &request, kWait), 20u);
    QCOMPARE(ModbusClientBase::ErrorText(20), ExpectedResultText(20));
    QCOMPARE(buffer, QByteArray(12, '\x33'));
}

// Whether a frame of the request went out: not while no connection could be
// made, yes once the instrument took one, answered or not.
void TestTcpClient::frameWrittenTellsWhetherAFrameWentOut()
{
    TRefusingTcpPort refusing;
    QVERIFY(refusing.Port() != 0);
    auto client = MakeClient(sim.TcpPort(), 300);
    framewritten::CheckEachRunTellsOfItself(
        client.get(), sim, 20u, [&] { client->settings.port = refusing.Port(); },
        [&] {
            client->settings.port = sim.TcpPort();
            // The instrument answers now: only a stall would outlast a short wait.
            client->settings.timeoutMs = kRoomyAnswerTimeoutMs;
        },
        kWait);
}

// The instrument takes the first attempt's frame and is gone before it
// answers: the later attempts reach nobody, but the frame went.
void TestTcpClient::frameWrittenOnAnEarlierAttemptCounts()
{
    TInstrumentSimulator gone;
    QVERIFY(gone.StartTcp());
    // Far longer than stopping the instrument takes.
    auto client = MakeClient(gone.TcpPort(), 10000);
    framewritten::CheckEarlierAttemptCounts(client.get(), gone, 20u, 3 * kWait);
}

// An instrument that takes the request and never answers: the exchange ends
// with the timeout of the client's settings.
void TestTcpClient::silentInstrumentTimesOut()
{
    sim.SetSilent(3, 0);
    auto client = MakeClient(sim.TcpPort(), 300);
    QByteArray buffer(12, '\x44');
    TRequest request(buffer.data(), 12, 3, 0, 6, 2);
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(RunRequest(client.get(), &request, kWait), 23u);
    QVERIFY2(elapsed.elapsed() >= 2 * 300 - 50, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(sim.Log().size(), 2);   // two attempts
    QCOMPARE(buffer, QByteArray(12, '\x44'));
}

void TestTcpClient::retriesPerChunk_data()
{
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("failures");   // on the second chunk
    QTest::addColumn<bool>("silent");    // fail by silence instead of an exception
    QTest::addColumn<uint32_t>("expected");
    QTest::addColumn<int>("frames");

    QTest::newRow("3 attempts, 2 failures") << 3 << 2 << false << 0u << 12;
    QTest::newRow("3 attempts, 3 failures") << 3 << 3 << false << 6u << 4;
    QTest::newRow("1 attempt, 1 failure") << 1 << 1 << false << 6u << 2;
    QTest::newRow("0 attempts count as 1") << 0 << 1 << false << 6u << 2;
    QTest::newRow("3 attempts, 1 silence") << 3 << 1 << true << 0u << 11;
}

// Attempts count per chunk and start afresh at every chunk; an exhausted
// chunk ends the request, keeps what earlier chunks brought and asks for no
// later chunk.
void TestTcpClient::retriesPerChunk()
{
    QFETCH(int, attempts);
    QFETCH(int, failures);
    QFETCH(bool, silent);
    QFETCH(uint32_t, expected);
    QFETCH(int, frames);

    const QByteArray image = WithCrc32Trailer(FillPattern(2196, 17));
    sim.SetHoldingImage(2000, image);
    if (silent)
        sim.SetSilent(3, 2112, true, failures);
    else
        sim.SetException(3, 2112, 6, failures);
    sim.SetException(3, 2000 + 112 * 3, 4, 0);   // a spent fault on chunk 4 changes nothing

    // The silent chunk costs the whole time-out: a short one would let a
    // busy machine's slow answer to another chunk count as a failed attempt.
    auto client = MakeClient(sim.TcpPort());
    QByteArray buffer(2200, '\x55');
    TRequest request(buffer.data(), 2200, 3, 2000, 1100, attempts);
    request.bytesPerRequest = 224;
    QCOMPARE(RunRequest(client.get(), &request, kWait), expected);

    const QList<TLoggedFrame> log = sim.Log();
    QCOMPARE(log.size(), frames);
    QCOMPARE(int(log[0].FirstRegister()), 2000);
    for (int i = 1; i < log.size() && i <= qMax(failures, 1); ++i)
        QCOMPARE(int(log[i].FirstRegister()), 2112);
    if (expected == 0) {
        QCOMPARE(buffer, image);
        QCOMPARE(int(log.last().FirstRegister()), 3008);
    } else {
        QCOMPARE(buffer.left(224), image.left(224));
        QCOMPARE(buffer.mid(224), QByteArray(2200 - 224, '\x55'));
    }
}

// Settings changed after AddRequest (a connection page preparing the next
// connection) do not redirect the queued request.
void TestTcpClient::requestKeepsTargetCapturedWhenQueued()
{
    const QByteArray image = FillPattern(12, 77);
    sim.SetHoldingImage(0, image);
    sim.SetDelay(3, 0, 300, 1);
    auto client = MakeClient(sim.TcpPort());
    TCallbackRecorder recorder;
    recorder.Attach(client.get());
    QByteArray first(12, '\0');
    QByteArray second(12, '\0');
    TRequest a(first.data(), 12, 3, 0, 6, 1);
    TRequest b(second.data(), 12, 3, 0, 6, 1);
    client->AddRequest(&a);
    client->AddRequest(&b);
    client->settings.port = 1;
    client->settings.host = QStringLiteral("127.0.0.2");
    client->SetAddressAndMode(0x0105);
    QVERIFY(recorder.WaitFor(&b, kWait));
    QCOMPARE(recorder.CodeFor(&a), 0u);
    QCOMPARE(recorder.CodeFor(&b), 0u);
    QCOMPARE(first, image);
    QCOMPARE(second, image);
    QCOMPARE(sim.Log().size(), 2);
    QCOMPARE(int(uint8_t(sim.Log()[1].frame[6])), 247);
}

// Every receiver sees every completion, each exactly once however often it
// connects, in the order the requests were performed.
void TestTcpClient::twoReceiversOnOneClient()
{
    sim.SetHoldingImage(0, FillPattern(12, 1));
    sim.SetInputImage(100, FillPattern(12, 2));
    auto client = MakeClient(sim.TcpPort());
    TCallbackRecorder first;
    TCallbackRecorder second;
    first.Attach(client.get());
    first.Attach(client.get());
    second.Attach(client.get());
    QByteArray bufferA(12, '\0');
    QByteArray bufferB(12, '\0');
    TRequest a(bufferA.data(), 12, 3, 0, 6, 1);
    TRequest b(bufferB.data(), 12, 4, 100, 6, 1);
    client->AddRequest(&a);
    client->AddRequest(&b);
    QVERIFY(first.WaitFor(&b, kWait));
    QVERIFY(second.WaitFor(&b, kWait));
    QTest::qWait(50);   // room for a duplicate to show up
    const QList<TCallbackRecorder::TEntry> expected{{0u, &a}, {0u, &b}};
    QCOMPARE(first.Entries(), expected);
    QCOMPARE(second.Entries(), expected);
    QCOMPARE(bufferA, FillPattern(12, 1));
    QCOMPARE(bufferB, FillPattern(12, 2));
}

// A withdrawn request is never performed; the running one is not cut short.
void TestTcpClient::withdrawnRequestIsNeverSent()
{
    sim.SetHoldingImage(0, FillPattern(12, 5));
    // Held until the queue has been looked at.
    sim.Hold(3, 0);
    auto client = MakeClient(sim.TcpPort(), kWait);
    TCallbackRecorder recorder;
    recorder.Attach(client.get());
    QByteArray bufferA(12, '\0');
    QByteArray bufferB(12, '\0');
    QByteArray bufferC(12, '\0');
    TRequest running(bufferA.data(), 12, 3, 0, 6, 1);
    TRequest withdrawn(bufferB.data(), 12, 3, 200, 6, 1);
    TRequest kept(bufferC.data(), 12, 3, 300, 6, 1);
    sim.SetHoldingImage(300, FillPattern(12, 6));

    client->AddRequest(&running);
    QVERIFY(sim.WaitForFrames(1, kWait));
    client->AddRequest(&withdrawn);
    client->AddRequest(&withdrawn);
    client->AddRequest(&kept);
    QVERIFY(client->IsBusy(&running));
    QVERIFY(client->IsBusy(&withdrawn));
    client->RemoveRequest(&withdrawn);
    client->RemoveRequest(&running);   // already running: goes on to its Callback
    QVERIFY(!client->IsBusy(&withdrawn));
    QVERIFY(client->IsBusy(&running));
    sim.Release(3, 0);

    QVERIFY(recorder.WaitFor(&kept, kWait));
    QTest::qWait(50);
    QCOMPARE(recorder.CodeFor(&running), 0u);
    QCOMPARE(recorder.CountFor(&running), 1);
    QCOMPARE(recorder.CountFor(&withdrawn), 0);
    QCOMPARE(bufferA, FillPattern(12, 5));
    QCOMPARE(bufferB, QByteArray(12, '\0'));
    QCOMPARE(bufferC, FillPattern(12, 6));
    QVERIFY(!client->IsBusy(&running));
    QVERIFY(!client->IsBusy(&kept));
    const QList<TLoggedFrame> log = sim.Log();
    QCOMPARE(log.size(), 2);
    QCOMPARE(int(log[1].FirstRegister()), 300);
}

// Shutdown lets the running exchange finish, drops the queue, joins the
// worker and takes nothing more.
void TestTcpClient::shutdownWhileBusy()
{
    sim.SetHoldingImage(0, FillPattern(12, 8));
    // The running exchange is held until Shutdown has dropped the queue.
    sim.Hold(3, 0);
    auto client = MakeClient(sim.TcpPort(), kWait);
    TCallbackRecorder recorder;
    recorder.Attach(client.get());
    QByteArray bufferA(12, '\0');
    QByteArray bufferB(12, '\0');
    TRequest running(bufferA.data(), 12, 3, 0, 6, 1);
    TRequest queued(bufferB.data(), 12, 3, 400, 6, 1);

    client->AddRequest(&running);
    client->AddRequest(&queued);
    QVERIFY(sim.WaitForFrames(1, kWait));
    std::thread releaser = OnceDropped(client.get(), &queued, [&] { sim.Release(3, 0); });
    client->Shutdown();
    releaser.join();
    // The running exchange completed before Shutdown returned.
    QCOMPARE(bufferA, FillPattern(12, 8));
    QVERIFY(!client->IsBusy(&running));
    QVERIFY(!client->IsBusy(&queued));
    client->AddRequest(&queued);
    client->Shutdown();   // idempotent
    QTest::qWait(200);
    QCOMPARE(recorder.CountFor(&queued), 0);
    QCOMPARE(bufferB, QByteArray(12, '\0'));
    QCOMPARE(sim.Log().size(), 1);
}

// Destroying a client in the middle of a request waits for the request to
// finish whole, drops the one queued behind it, frees nothing under the
// worker, and sends nothing afterwards.
void TestTcpClient::destroyWhileBusy()
{
    sim.SetHoldingImage(2000, FillPattern(2200, 9));
    // The second chunk is held until the destruction has dropped the queue:
    // the request is still running when the client goes.
    sim.Hold(3, 2112);
    auto client = MakeClient(sim.TcpPort(), kWait);
    QByteArray buffer(2200, '\0');
    TRequest request(buffer.data(), 2200, 3, 2000, 1100, 3);
    request.bytesPerRequest = 224;
    QByteArray untouched(12, '\x77');
    TRequest queued(untouched.data(), 12, 3, 100, 6, 1);
    client->AddRequest(&request);
    client->AddRequest(&queued);
    QVERIFY(sim.WaitForFrames(2, kWait));
    std::thread releaser = OnceDropped(client.get(), &queued, [&] { sim.Release(3, 2112); });
    client.reset();
    releaser.join();
    QCOMPARE(sim.Log().size(), 10);
    QCOMPARE(buffer, FillPattern(2200, 9));
    QCOMPARE(untouched, QByteArray(12, '\x77'));
    QTest::qWait(100);
    QCOMPARE(sim.Log().size(), 10);   // nothing after destruction
}

void TestTcpClient::connectionsOfExchanges_data()
{
    QTest::addColumn<bool>("keepConnection");
    QTest::addColumn<bool>("together");     // every request queued at once
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("chunks");        // exchanges per request
    QTest::addColumn<int>("connections");   // the instrument is to see

    QTest::newRow("polls one at a time") << false << false << 3 << 1 << 3;
    QTest::newRow("requests queued together") << false << true << 3 << 1 << 3;
    QTest::newRow("one request of three chunks") << false << true << 1 << 3 << 3;
    QTest::newRow("kept over three polls") << true << false << 3 << 1 << 1;
}

// An instrument takes few connections at once, and an engineer may poll it
// from another tool beside this one: each exchange makes its own connection
// and, once the answer is read, closes it in good order (a FIN: not a reset,
// and not left open for the next exchange to end), before the next
// exchange's frame comes. Only a kept connection carries several exchanges.
void TestTcpClient::connectionsOfExchanges()
{
    QFETCH(bool, keepConnection);
    QFETCH(bool, together);
    QFETCH(int, requests);
    QFETCH(int, chunks);
    QFETCH(int, connections);

    // Its own instrument, which has seen no connection of another test.
    TInstrumentSimulator instrument;
    QVERIFY(instrument.StartTcp());
    const int bytes = 12 * chunks;
    const QByteArray image = FillPattern(bytes * requests, 61);
    instrument.SetHoldingImage(100, image);

    auto client = MakeClient(instrument.TcpPort());
    client->settings.keepConnection = keepConnection;
    TCallbackRecorder recorder;
    recorder.Attach(client.get());
    QByteArray buffer(image.size(), '\0');
    std::vector<std::unique_ptr<TRequest>> polls;
    for (int i = 0; i < requests; ++i) {
        polls.push_back(std::make_unique<TRequest>(buffer.data() + i * bytes, bytes, 3, uint16_t(100 + i * bytes / 2),
                                                   uint16_t(bytes / 2), 1));
        polls.back()->bytesPerRequest = 12;
    }
    if (together) {
        // Each exchange follows the one before at once.
        for (const auto& request : polls)
            client->AddRequest(request.get());
        QVERIFY(recorder.WaitFor(polls.back().get(), kWait));
    } else {
        // Nothing but the answer having been read can end a connection here.
        for (int i = 0; i < requests; ++i) {
            client->AddRequest(polls[i].get());
            QVERIFY(recorder.WaitFor(polls[i].get(), kWait));
            if (!keepConnection)
                QVERIFY2(instrument.WaitForEndedConnections(i + 1, kWait),
                         qPrintable(QStringLiteral("connection %1 left open after its answer").arg(i)));
        }
    }
    for (const auto& request : polls)
        QCOMPARE(recorder.CodeFor(request.get()), 0u);
    QCOMPARE(buffer, image);
    QCOMPARE(instrument.Log().size(), requests * chunks);

    if (keepConnection) {
        const QList<TConnectionRecord> seen = instrument.Connections();
        QCOMPARE(seen.size(), connections);
        QCOMPARE(seen[0].frames, requests * chunks);
        // Still held for the next poll.
        QCOMPARE(ConnectionEndName(seen[0].end), ConnectionEndName(EConnectionEnd::Open));
        return;
    }
    // The last one too, though no exchange comes after it to push it out.
    QVERIFY2(instrument.WaitForEndedConnections(connections, kWait), "the last connection left open");
    const QList<TConnectionRecord> seen = instrument.Connections();
    QCOMPARE(seen.size(), connections);
    for (int k = 0; k < seen.size(); ++k) {
        QCOMPARE(seen[k].frames, 1);
        QVERIFY2(seen[k].end == EConnectionEnd::Orderly,
                 qPrintable(QStringLiteral("connection %1 %2").arg(k).arg(ConnectionEndName(seen[k].end))));
        if (k + 1 < seen.size())
            QVERIFY2(seen[k].endedSeq < seen[k + 1].firstFrameSeq,
                     qPrintable(QStringLiteral("connection %1 ended after the next one's frame came").arg(k)));
    }
}

void TestTcpClient::requestsKeepTheirInstrument_data()
{
    QTest::addColumn<int>("withdrawn");   // which of the first instrument's waiting requests

    QTest::newRow("a read with a save of its own behind it") << 0;
    QTest::newRow("the save, last before the other's") << 1;
}

// Requests wait for one instrument, the client is aimed at another (the
// connection window re-aims its one client) and a request is queued for that
// one; then one of the first instrument's is taken out. Every request that
// goes out still reaches the instrument it was queued for: a read there would
// show another instrument's values, a save would overwrite its settings.
void TestTcpClient::requestsKeepTheirInstrument()
{
    QFETCH(int, withdrawn);

    TInstrumentSimulator first;
    TInstrumentSimulator second;
    QVERIFY(first.StartTcp());
    QVERIFY(second.StartTcp());
    first.SetHoldingImage(0, FillPattern(12, 71));
    first.SetHoldingImage(10, FillPattern(12, 72));
    second.SetHoldingImage(20, FillPattern(12, 73));
    for (TInstrumentSimulator* instrument : {&first, &second}) {
        instrument->SetHoldingImage(40, QByteArray(4, '\0'));
        instrument->SetHoldingImage(50, QByteArray(4, '\0'));
    }
    // The first exchange is held until every change below is made, so that
    // the requests behind it are still waiting in the queue.
    first.Hold(3, 0);

    auto client = MakeClient(first.TcpPort(), 2 * kWait);
    TCallbackRecorder recorder;
    recorder.Attach(client.get());
    QByteArray heldBuffer(12, '\0');
    QByteArray readBuffer(12, '\0');
    QByteArray saveBuffer = LeUint32(0xA1A2A3A4u);
    QByteArray otherSaveBuffer = LeUint32(0xB1B2B3B4u);
    QByteArray otherReadBuffer(12, '\0');
    TRequest held(heldBuffer.data(), 12, 3, 0, 6, 1);
    TRequest read(readBuffer.data(), 12, 3, 10, 6, 1);
    TRequest save(saveBuffer.data(), 4, 16, 40, 2, 1);
    TRequest otherSave(otherSaveBuffer.data(), 4, 16, 50, 2, 1);
    TRequest otherRead(otherReadBuffer.data(), 12, 3, 20, 6, 1);
    TRequest* const firstWaiting[] = {&read, &save};
    TRequest* const takenOut = firstWaiting[withdrawn];
    TRequest* const kept = firstWaiting[1 - withdrawn];

    client->AddRequest(&held);
    QVERIFY(first.WaitForFrames(1, kWait));
    client->AddRequest(&read);
    client->AddRequest(&save);
    client->settings.port = second.TcpPort();
    client->AddRequest(&otherSave);
    client->AddRequest(&otherRead);
    QVERIFY(client->IsBusy(&held));
    QVERIFY(client->IsBusy(takenOut));
    client->RemoveRequest(takenOut);
    QVERIFY(!client->IsBusy(takenOut));
    QVERIFY(client->IsBusy(kept));
    first.Release(3, 0);

    QVERIFY(recorder.WaitFor(&otherRead, kWait));
    const QList<TCallbackRecorder::TEntry> expected{{0u, &held}, {0u, kept}, {0u, &otherSave}, {0u, &otherRead}};
    QCOMPARE(recorder.Entries(), expected);

    const auto registersOf = [](const TInstrumentSimulator& instrument) {
        QList<int> registers;
        for (const TLoggedFrame& frame : instrument.Log())
            registers.append(frame.FirstRegister());
        return registers;
    };
    QCOMPARE(registersOf(first), (QList<int>{0, int(kept->startRegister)}));
    QCOMPARE(registersOf(second), (QList<int>{50, 20}));

    QCOMPARE(heldBuffer, FillPattern(12, 71));
    QCOMPARE(readBuffer, takenOut == &read ? QByteArray(12, '\0') : FillPattern(12, 72));
    QCOMPARE(otherReadBuffer, FillPattern(12, 73));
    QCOMPARE(first.HoldingImage(40, 4), takenOut == &save ? QByteArray(4, '\0') : LeUint32(0xA1A2A3A4u));
    QCOMPARE(second.HoldingImage(40, 4), QByteArray(4, '\0'));
    QCOMPARE(second.HoldingImage(50, 4), LeUint32(0xB1B2B3B4u));
    QCOMPARE(first.HoldingImage(50, 4), QByteArray(4, '\0'));
}

QTEST_GUILESS_MAIN(TestTcpClient)
#include "tst_tcpclient.moc"

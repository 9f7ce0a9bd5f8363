// Modbus RTU client over a socat pseudo-terminal pair, against libmodbus as
// slave 247 and against a scripted far end for malformed answers.

#include "support/AnswerTimeout.h"
#include "support/CallbackRecorder.h"
#include "support/FrameWrittenChecks.h"
#include "support/InstrumentSimulator.h"
#include "support/MemoryImage.h"
#include "support/OnceDropped.h"
#include "support/ResultTexts.h"
#include "support/RunQueueWait.h"
#include "support/RunRequest.h"
#include "support/ScriptedPeer.h"
#include "support/StallWatch.h"
#include "support/SteadyClock.h"

#include "modbus/ModbusClientSerial.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using TRequest = ModbusClientBase::TRequest;

namespace {

constexpr int kWait = 30000;

// A late instrument: the client gives up after kLateTimeoutMs and the answer
// comes kLateByMs after that, within the client's wait for a late answer
// (kLateAnswerWaitMs from the give-up). A client that waits for less than
// that, or not at all, sends its next frame while the answer is still to
// come; one that waits longer for the answer than asked takes it.
constexpr int kLateTimeoutMs = 30;
constexpr int kLateByMs = 160;
constexpr qint64 kLateAnswerWaitMs = 300;

// The serial client with the moments of each exchange on the steady clock,
// and how long its thread had waited for a processor by then.
class TTimedSerialClient : public ModbusClientSerial
{
public:
    struct TExchange
    {
        qint64 started = -1;
        qint64 frameOut = -1;   // just before the frame was written
        qint64 waitOver = -1;   // just after the wait for the first byte ended
        bool heard = false;     // a byte came within that wait
        qint64 ended = -1;
        qint64 queuedAtStart = 0;
        qint64 queuedAtWaitOver = 0;
        qint64 queuedAtEnd = 0;
    };

    ~TTimedSerialClient() override { Shutdown(); }

    QList<TExchange> Exchanges() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return exchanges;
    }
    // Those whose frame went out: the port opened.
    QList<TExchange> FramesOut() const
    {
        QList<TExchange> out;
        for (const TExchange& exchange : Exchanges()) {
            if (exchange.frameOut >= 0)
                out.append(exchange);
        }
        return out;
    }
    void ClearExchanges()
    {
        std::lock_guard<std::mutex> lock(mutex);
        exchanges.clear();
    }

protected:
    void Transaction() override
    {
        TExchange exchange;
        exchange.queuedAtStart = RunQueueWaitMs();
        exchange.started = SteadyNowMs();
        {
            std::lock_guard<std::mutex> lock(mutex);
            exchanges.append(exchange);
        }
        ModbusClientSerial::Transaction();
        const qint64 now = SteadyNowMs();
        const qint64 queued = RunQueueWaitMs();
        std::lock_guard<std::mutex> lock(mutex);
        exchanges.last().ended = now;
        exchanges.last().queuedAtEnd = queued;
    }
    void FrameGoesOut() override
    {
        const qint64 now = SteadyNowMs();
        std::lock_guard<std::mutex> lock(mutex);
        exchanges.last().frameOut = now;
    }
    void FirstByteWaitOver(bool heard) override
    {
        const qint64 now = SteadyNowMs();
        const qint64 queued = RunQueueWaitMs();
        std::lock_guard<std::mutex> lock(mutex);
        exchanges.last().waitOver = now;
        exchanges.last().heard = heard;
        exchanges.last().queuedAtWaitOver = queued;
    }

private:
    mutable std::mutex mutex;
    QList<TExchange> exchanges;
};

// Whether the client's wait for the first byte of `exchange` was over before
// an answer started going out at `answering`: a client that ran late may
// rightly take an answer that came before it looked for the last time.
bool WaitOverBeforeAnswer(const TTimedSerialClient::TExchange& exchange, qint64 answering)
{
    return exchange.waitOver >= 0 && answering >= 0 && exchange.waitOver < answering;
}

// Whether a late answer was one the client had to wait for and throw away:
// it started going out after the client had given up on its frame, and it
// was wholly out before the client's wait for a late answer ended. That wait
// is counted from the end of the exchange, which is no earlier than its
// frame plus the time-out.
bool LateAnswerWithinWait(const TTimedSerialClient::TExchange& exchange, qint64 answering, qint64 answered)
{
    return WaitOverBeforeAnswer(exchange, answering)
        && answered < exchange.frameOut + kLateTimeoutMs + kLateAnswerWaitMs;
}

// Runs `tryOnce` until a run can judge the client, which it says by
// returning true: a busy machine may time a run so that it proves nothing.
// False when no run of 30 could, or once the test has failed.
bool UntilJudged(const std::function<bool()>& tryOnce)
{
    for (int run = 0; run < 30; ++run) {
        if (tryOnce())
            return true;
        if (QTest::currentTestFailed())
            return false;
    }
    return false;
}

// Slave 247's answer to a read of function 3 carrying `image`, `delayMs`
// after the request.
TScriptedAnswer ReadAnswer(const QByteArray& image, int delayMs)
{
    return TScriptedAnswer::Whole(
        TestFrames::WithRtuCrc(QByteArray(1, '\xF7') + TestFrames::ReadPdu(3, TestFrames::ImageToWire(image))), delayMs);
}

// A late instrument on `peer`: the first request is answered with `stale`
// `lateMs` after it; any other is ignored (counted in `ignored`) until that
// answer is out, then answered with `fresh` at once.
TResponder LateThenFresh(const TScriptedPeer& peer, const QByteArray& stale, const QByteArray& fresh, int lateMs,
                         int& ignored)
{
    return [&peer, stale, fresh, lateMs, &ignored](const QByteArray&) {
        if (peer.Requests().size() == 1)
            return ReadAnswer(stale, lateMs);
        if (peer.WriteTimes().isEmpty()) {
            ++ignored;
            return TScriptedAnswer::Silence();
        }
        return ReadAnswer(fresh, 0);
    };
}

template <class TClient = ModbusClientSerial>
std::unique_ptr<TClient> MakeClient(const QString& port, int timeoutMs = kRoomyAnswerTimeoutMs)
{
    auto client = std::make_unique<TClient>();
    client->settings.portName = port;
    client->settings.baudRate = 115200;
    client->settings.dataBits = 8;
    client->settings.parity = 0;
    client->settings.stopBits = 1;
    client->settings.flowControl = 0;
    client->settings.timeoutMs = timeoutMs;
    client->SetAddressAndMode(247);
    return client;
}

enum class EAnswer {
    Good,
    SplitWithinSettle,    // second half 30 ms after the first
    SplitAfterSettle,     // second half 200 ms after the first
    BadCrc,
    OtherAddress,
    OtherFunction,        // function 4 answering function 3
    ByteCountMismatch,
    Short,                // 4 bytes
    OverLong,             // a byte after the CRC
    OverLongZero,         // a zero byte after the CRC: the CRC still checks out
    ExceptionTwo,
    ExceptionTwoBadCrc,
    ExceptionZero,
    Silence,
};

} // namespace

Q_DECLARE_METATYPE(EAnswer)

class TestRtuClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void independentChecksums();
    void readsImage_data();
    void readsImage();
    void writesImageInChunks();
    void exceptionAnswers_data();
    void exceptionAnswers();
    void scriptedAnswers_data();
    void scriptedAnswers();
    void writeAcknowledgements_data();
    void writeAcknowledgements();
    void badCrcIsRetried();
    void lateAnswerIsNotTakenForTheNext();
    void lateAnswerMarkStaysWithItsPort_data();
    void lateAnswerMarkStaysWithItsPort();
    void lateInstrumentNeverShiftsChunks_data();
    void lateInstrumentNeverShiftsChunks();
    void completeAnswerEndsWithoutWaitingForQuiet_data();
    void completeAnswerEndsWithoutWaitingForQuiet();
    void exchangeEndsByItsDeadline_data();
    void exchangeEndsByItsDeadline();
    void missingPort();
    void frameWrittenTellsWhetherAFrameWentOut();
    void frameWrittenOnAnEarlierAttemptCounts();
    void silentInstrumentTimesOut();
    void retriesPerChunk();
    void requestKeepsTargetCapturedWhenQueued();
    void shutdownWhileBusy();

private:
    TInstrumentSimulator sim;
    TStallWatch watch;
};

void TestRtuClient::initTestCase()
{
    QVERIFY2(sim.StartRtu(), "socat and libmodbus must be available");
    QVERIFY(!sim.RtuPortName().isEmpty());
}

void TestRtuClient::cleanup()
{
    sim.ClearFaults();
    sim.ClearLog();
}

// The oracles the fixtures rely on.
void TestRtuClient::independentChecksums()
{
    QCOMPARE(TestCrc16("123456789"), uint16_t(0x4B37));
    QCOMPARE(TestCrc32("123456789"), 0x0376E6E7u);
    QCOMPARE(TestFrames::WithRtuCrc(QByteArray::fromHex("F70300000006")), QByteArray::fromHex("F70300000006D15E"));
    QCOMPARE(ImageToRegisters(QByteArray::fromHex("11223344")), (QVector<uint16_t>{0x4433, 0x2211}));
    QCOMPARE(RegistersToImage({0x4433, 0x2211}), QByteArray::fromHex("11223344"));
    QByteArray block = WithCrc32Trailer("123456789");
    QCOMPARE(block.size(), 13);
    QCOMPARE(block.right(4), QByteArray::fromHex("E7E67603"));
}

void TestRtuClient::readsImage_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("firstRegister");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bytesPerRequest");
    QTest::addColumn<int>("exchanges");

    QTest::newRow("identification") << 3 << 0 << 12 << 12 << 1;
    QTest::newRow("legacy identification") << 4 << 100 << 12 << 12 << 1;
    QTest::newRow("settings block 2200") << 3 << 2000 << 2200 << 224 << 10;
    QTest::newRow("monitor 3840") << 4 << 0 << 3840 << 224 << 18;
}

void TestRtuClient::readsImage()
{
    QFETCH(int, function);
    QFETCH(int, firstRegister);
    QFETCH(int, size);
    QFETCH(int, bytesPerRequest);
    QFETCH(int, exchanges);

    const QByteArray image = WithCrc32Trailer(FillPattern(size - 4, function * 3 + firstRegister));
    if (function == 3)
        sim.SetHoldingImage(firstRegister, image);
    else
        sim.SetInputImage(firstRegister, image);

    auto client = MakeClient(sim.RtuPortName());
    QByteArray buffer(size, '\xEE');
    TRequest request(buffer.data(), size, uint8_t(function), uint16_t(firstRegister), uint16_t(size / 2), 1);
    request.bytesPerRequest = uint32_t(bytesPerRequest);
    QCOMPARE(RunRequest(client.get(), &request, kWait), 0u);
    QCOMPARE(buffer, image);

    const QList<TLoggedFrame> log = sim.Log();
    QCOMPARE(log.size(), exchanges);
    int reg = firstRegister;
    for (const TLoggedFrame& frame : log) {
        QCOMPARE(frame.frame.size(), 8);
        QCOMPARE(int(uint8_t(frame.frame[0])), TInstrumentSimulator::kSlave);
        QCOMPARE(frame.frame, TestFrames::WithRtuCrc(frame.frame.left(6)));
        QCOMPARE(int(frame.FirstRegister()), reg);
        reg += frame.Count();
    }
    QCOMPARE(reg, firstRegister + size / 2);
}

void TestRtuClient::writesImageInChunks()
{
    sim.SetHoldingImage(2000, QByteArray(2208, '\0'));
    const QByteArray image = WithCrc32Trailer(FillPattern(2196, 29));
    QByteArray buffer = image;
    auto client = MakeClient(sim.RtuPortName());
    TRequest request(buffer.data(), 2200, 16, 2000, 1100, 3);
    request.bytesPerRequest = 224;
    QCOMPARE(RunRequest(client.get(), &request, kWait), 0u);

    const QList<TLoggedFrame> log = sim.Log();
    QCOMPARE(log.size(), 10);
    for (int i = 0; i < 10; ++i) {
        const int count = i < 9 ? 112 : 92;
        QCOMPARE(int(log[i].Function()), 16);
        QCOMPARE(int(log[i].FirstRegister()), 2000 + 112 * i);
        QCOMPARE(int(log[i].Count()), count);
        QCOMPARE(log[i].frame.mid(7, 2 * count), TestFrames::ImageToWire(image.mid(224 * i, 2 * count)));
    }
    QCOMPARE(sim.HoldingImage(2000, 2200), image);
    QCOMPARE(sim.HoldingImage(3100, 8), QByteArray(8, '\0'));
}

void TestRtuClient::exceptionAnswers_data()
{
    QTest::addColumn<int>("exception");
    QTest::addColumn<uint32_t>("expected");
    for (int code : {1, 2, 6, 11, 20, 35, 99})
        QTest::addRow("exception %d", code) << code << uint32_t(code);
    QTest::newRow("exception 0") << 0 << 32u;
}

void TestRtuClient::exceptionAnswers()
{
    QFETCH(int, exception);
    QFETCH(uint32_t, expected);
    sim.SetException(4, 80, exception);
    auto client = MakeClient(sim.RtuPortName());
    QByteArray buffer(16, '\x66');
    TRequest request(buffer.data(), 16, 4, 80, 8, 1);
    QCOMPARE(RunRequest(client.get(), &request, kWait), expected);
    QCOMPARE(ModbusClientBase::ErrorText(expected), ExpectedResultText(expected));
    QCOMPARE(buffer, QByteArray(16, '\x66'));
    QCOMPARE(sim.Log().size(), 1);
}

void TestRtuClient::scriptedAnswers_data()
{
    QTest::addColumn<EAnswer>("answer");
    QTest::addColumn<uint32_t>("expected");

    QTest::newRow("good") << EAnswer::Good << 0u;
    QTest::newRow("split within the settle") << EAnswer::SplitWithinSettle << 0u;
    QTest::newRow("split after the settle") << EAnswer::SplitAfterSettle << 0u;
    QTest::newRow("bad CRC") << EAnswer::BadCrc << 26u;
    QTest::newRow("other address") << EAnswer::OtherAddress << 27u;
    QTest::newRow("other function") << EAnswer::OtherFunction << 28u;
    QTest::newRow("byte count mismatch") << EAnswer::ByteCountMismatch << 32u;
    QTest::newRow("4 bytes") << EAnswer::Short << 26u;
    QTest::newRow("byte after the CRC") << EAnswer::OverLong << 26u;
    QTest::newRow("zero byte after the CRC") << EAnswer::OverLongZero << 32u;
    QTest::newRow("exception 2") << EAnswer::ExceptionTwo << 2u;
    QTest::newRow("exception 2, bad CRC") << EAnswer::ExceptionTwoBadCrc << 26u;
    QTest::newRow("exception 0") << EAnswer::ExceptionZero << 32u;
    QTest::newRow("silence") << EAnswer::Silence << 23u;
}

// Answers to reading 6 holding registers at 0 from slave 247.
void TestRtuClient::scriptedAnswers()
{
    QFETCH(EAnswer, answer);
    QFETCH(uint32_t, expected);

    const QByteArray image = FillPattern(12, 50);
    const QByteArray wire = TestFrames::ImageToWire(image);
    TScriptedSerialPeer peer;
    QVERIFY(peer.Start());
    peer.SetResponder([&](const QByteArray&) {
        const QByteArray good = TestFrames::WithRtuCrc(QByteArray(1, '\xF7') + TestFrames::ReadPdu(3, wire));
        QByteArray bytes = good;
        switch (answer) {
        case EAnswer::Good:
            return TScriptedAnswer::Whole(good);
        case EAnswer::SplitWithinSettle:
            return TScriptedAnswer::Split(good, {7}, 30);
        case EAnswer::SplitAfterSettle:
            return TScriptedAnswer::Split(good, {7}, 200);
        case EAnswer::BadCrc:
            bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x01);
            return TScriptedAnswer::Whole(bytes);
        case EAnswer::OtherAddress:
            return TScriptedAnswer::Whole(TestFrames::WithRtuCrc(QByteArray(1, '\x01') + TestFrames::ReadPdu(3, wire)));
        case EAnswer::OtherFunction:
            return TScriptedAnswer::Whole(TestFrames::WithRtuCrc(QByteArray(1, '\xF7') + TestFrames::ReadPdu(4, wire)));
        case EAnswer::ByteCountMismatch:
            return TScriptedAnswer::Whole(TestFrames::WithRtuCrc(QByteArray("\xF7\x03\x0C", 3) + wire.left(10)));
        case EAnswer::Short:
            return TScriptedAnswer::Whole(good.left(4));
        case EAnswer::OverLong:
            return TScriptedAnswer::Whole(good + QByteArray(1, '\x55'));
        case EAnswer::OverLongZero:
            return TScriptedAnswer::Whole(good + QByteArray(1, '\0'));
        case EAnswer::ExceptionTwo:
            return TScriptedAnswer::Whole(TestFrames::WithRtuCrc(QByteArray::fromHex("F78302")));
        case EAnswer::ExceptionTwoBadCrc:
            bytes = TestFrames::WithRtuCrc(QByteArray::fromHex("F78302"));
            bytes[3] = char(bytes[3] ^ 0x80);
            return TScriptedAnswer::Whole(bytes);
        case EAnswer::ExceptionZero:
            return TScriptedAnswer::Whole(TestFrames::WithRtuCrc(QByteArray::fromHex("F78300")));
        case EAnswer::Silence:
            break;
        }
        return TScriptedAnswer::Silence();
    });

    // Nothing is ever to come in silence, so a short wait tells it as surely.
    auto client = MakeClient(peer.PortName(), answer == EAnswer::Silence ? 400 : kRoomyAnswerTimeoutMs);
    QByteArray buffer(12, '\x22');
    TRequest request(buffer.data(), 12, 3, 0, 6, 1);
    QCOMPARE(RunRequest(client.get(), &request, kWait), expected);
    QCOMPARE(ModbusClientBase::ErrorText(expected), ExpectedResultText(expected));
    QCOMPARE(buffer, expected == 0 ? image : QByteArray(12, '\x22'));
    QCOMPARE(peer.Requests(), QList<QByteArray>{QByteArray::fromHex("F70300000006D15E")});
}

void TestRtuClient::writeAcknowledgements_data()
{
    QTest::addColumn<QByteArray>("body");   // the acknowledgement without its (valid) CRC
    QTest::addColumn<uint32_t>("expected");

    const auto hex = [](const char* text) { return QByteArray::fromHex(text); };
    QTest::newRow("echo") << hex("F7 10 03EE 0002") << 0u;
    QTest::newRow("3 bytes") << hex("F7 10 CF") << 26u;
    QTest::newRow("a byte more") << hex("F7 10 03EE 0002 00") << 32u;
    QTest::newRow("other start register") << hex("F7 10 0000 0002") << 32u;
    QTest::newRow("other count") << hex("F7 10 03EE 0070") << 32u;
}

// Writing 2 registers at 1006: an acknowledgement with a valid CRC confirms
// the write only when it is whole and names what was written.
void TestRtuClient::writeAcknowledgements()
{
    QFETCH(QByteArray, body);
    QFETCH(uint32_t, expected);

    TScriptedSerialPeer peer;
    QVERIFY(peer.Start());
    peer.SetResponder([&](const QByteArray&) { return TScriptedAnswer::Whole(TestFrames::WithRtuCrc(body)); });
    auto client = MakeClient(peer.PortName());
    QByteArray buffer = LeUint32(0xD0D1D2D3u);
    TRequest request(buffer.data(), 4, 16, 1006, 2, 1);
    QCOMPARE(RunRequest(client.get(), &request, kWait), expected);
    QCOMPARE(ModbusClientBase::ErrorText(expected), ExpectedResultText(expected));
    QCOMPARE(peer.Requests(), QList<QByteArray>{TestFrames::WithRtuCrc(QByteArray::fromHex("F7 10 03EE 0002 04 D0D1D2D3"))});
}

// A corrupted answer is asked for again at once; the second, good one lands.
void TestRtuClient::badCrcIsRetried()
{
    const QByteArray image = FillPattern(12, 60);
    TScriptedSerialPeer peer;
    QVERIFY(peer.Start());
    int answered = 0;
    peer.SetResponder([&](const QByteArray&) {
        QByteArray frame = TestFrames::WithRtuCrc(QByteArray(1, '\xF7') + TestFrames::ReadPdu(3, TestFrames::ImageToWire(image)));
        if (answered++ == 0)
            frame[5] = char(frame[5] ^ 0x10);
        return TScriptedAnswer::Whole(frame);
    });
    auto client = MakeClient(peer.PortName());
    QByteArray buffer(12, '\0');
    TRequest request(buffer.data(), 12, 3, 0, 6, 3);
    QCOMPARE(RunRequest(client.get(), &request, kWait), 0u);
    QCOMPARE(buffer, image);
    QCOMPARE(peer.Requests().size(), 2);
}

// An answer that comes after its exchange gave up must not be taken as the
// answer to the next one. The instrument here is still busy with the old
// answer when the next frame would go out at once, and ignores that frame:
// only waiting for the late answer and throwing it away gets the next
// request its own registers. A run proves this only when the late answer
// fell where the client had to wait for it; the machine may move it, so a
// run where it did not is run again.
void TestRtuClient::lateAnswerIsNotTakenForTheNext()
{
    const QByteArray stale = FillPattern(12, 70);
    const QByteArray fresh = FillPattern(12, 71);
    const QByteArray untouched(12, '\0');
    uint32_t firstCode = 0;
    uint32_t nextCode = 0;
    QByteArray first;
    QByteArray second;
    int ignored = 0;
    QList<TTimedSerialClient::TExchange> exchanges;
    QList<qint64> answering;
    QList<qint64> answered;
    const auto tryOnce = [&] {
        TScriptedSerialPeer peer;
        if (!peer.Start())
            return false;
        ignored = 0;
        peer.SetResponder(LateThenFresh(peer, stale, fresh, kLateTimeoutMs + kLateByMs, ignored));
        auto client = MakeClient<TTimedSerialClient>(peer.PortName(), kLateTimeoutMs);
        first = untouched;
        TRequest late(first.data(), 12, 3, 0, 6, 1);
        firstCode = RunRequest(client.get(), &late, kWait);
        // The next exchange is not about time: it must not give up on a stall.
        client->settings.timeoutMs = kRoomyAnswerTimeoutMs;
        second = untouched;
        TRequest next(second.data(), 12, 3, 0, 6, 1);
        nextCode = RunRequest(client.get(), &next, kWait);
        // The stale answer is out before the next frame goes out, or the
        // client went on too early: either way it is due by now.
        if (!QTest::qWaitFor([&] { return !peer.WriteTimes().isEmpty(); }, kWait))
            return false;
        exchanges = client->FramesOut();
        answering = peer.WriteStartTimes();
        answered = peer.WriteTimes();
        // The frame the client gave up on may be flushed before the peer
        // has read it (see lateInstrumentNeverShiftsChunks): then the stale
        // answer is to the next frame, and the run proves nothing.
        const QList<qint64> requestTimes = peer.RequestTimes();
        return !exchanges.isEmpty() && requestTimes.size() == exchanges.size()
            && (exchanges.size() < 2 || requestTimes[0] < exchanges[1].frameOut)
            && LateAnswerWithinWait(exchanges[0], answering[0], answered[0]);
    };
    const bool judged = UntilJudged(tryOnce);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(judged, "in no run did the client give up before the late answer went out, with the answer out in time");
    QCOMPARE(firstCode, 23u);
    QCOMPARE(first, untouched);
    QCOMPARE(exchanges.size(), 2);
    QVERIFY2(exchanges[1].frameOut > answering[0], "the next frame went out before the late answer");
    QCOMPARE(ignored, 0);
    QCOMPARE(nextCode, 0u);
    QCOMPARE(second, fresh);
}

void TestRtuClient::lateAnswerMarkStaysWithItsPort_data()
{
    QTest::addColumn<bool>("otherAnswers");
    QTest::newRow("other port answers") << true;
    QTest::newRow("other port gives up too") << false;
}

// One client serves every port, and a request keeps the port it was queued
// for: between a give-up on port A and A's next exchange, an exchange on B
// may run. Whatever B does, A's next frame waits for A's late answer.
void TestRtuClient::lateAnswerMarkStaysWithItsPort()
{
    QFETCH(bool, otherAnswers);
    // Later than kLateByMs: B's exchange, with its settle, comes first; the
    // answer is still out within A's wait for it.
    constexpr int kLateMs = kLateTimeoutMs + 220;
    const QByteArray stale = FillPattern(12, 72);
    const QByteArray fresh = FillPattern(12, 73);
    const QByteArray other = FillPattern(12, 74);
    const QByteArray untouched(12, '\0');
    QByteArray first;
    QByteArray onOther;
    QByteArray next;
    uint32_t firstCode = 0;
    uint32_t otherCode = 0;
    uint32_t nextCode = 0;
    int ignored = 0;
    QList<TTimedSerialClient::TExchange> exchanges;
    QList<qint64> answering;
    QList<qint64> answered;
    const auto tryOnce = [&] {
        TScriptedSerialPeer a;
        TScriptedSerialPeer b;
        if (!a.Start() || !b.Start())
            return false;
        ignored = 0;
        a.SetResponder(LateThenFresh(a, stale, fresh, kLateMs, ignored));
        b.SetResponder([&](const QByteArray&) {
            return otherAnswers ? ReadAnswer(other, 0) : TScriptedAnswer::Silence();
        });
        first = onOther = next = untouched;
        TRequest late(first.data(), 12, 3, 0, 6, 1);
        TRequest elsewhere(onOther.data(), 12, 3, 0, 6, 1);
        TRequest again(next.data(), 12, 3, 0, 6, 1);
        // Each request takes the port and time-out set when it is queued;
        // queued together, they run back to back.
        auto client = MakeClient<TTimedSerialClient>(a.PortName(), kLateTimeoutMs);
        TCallbackRecorder recorder;
        recorder.Attach(client.get());
        client->AddRequest(&late);
        client->settings.portName = b.PortName();
        client->settings.timeoutMs = otherAnswers ? kRoomyAnswerTimeoutMs : kLateTimeoutMs;
        client->AddRequest(&elsewhere);
        client->settings.portName = a.PortName();
        client->settings.timeoutMs = kRoomyAnswerTimeoutMs;
        client->AddRequest(&again);
        if (!recorder.WaitFor(&again, kWait))
            return false;
        firstCode = recorder.CodeFor(&late);
        otherCode = recorder.CodeFor(&elsewhere);
        nextCode = recorder.CodeFor(&again);
        if (!QTest::qWaitFor([&] { return !a.WriteTimes().isEmpty(); }, kWait))
            return false;
        exchanges = client->FramesOut();
        answering = a.WriteStartTimes();
        answered = a.WriteTimes();
        // The run judges the client only where A's next exchange began
        // before the late answer started going out, and that answer was
        // wholly out within the wait the client owes it; A's first frame
        // must have reached the peer (see lateAnswerIsNotTakenForTheNext).
        const QList<qint64> requestTimes = a.RequestTimes();
        return exchanges.size() == 3 && !requestTimes.isEmpty() && requestTimes[0] < exchanges[2].frameOut
            && exchanges[2].started < answering[0] && LateAnswerWithinWait(exchanges[0], answering[0], answered[0]);
    };
    const bool judged = UntilJudged(tryOnce);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(judged, "in no run did the exchange on the other port end before A's late answer went out");
    QCOMPARE(firstCode, 23u);
    QCOMPARE(first, untouched);
    QCOMPARE(otherCode, otherAnswers ? 0u : 23u);
    QCOMPARE(onOther, otherAnswers ? other : untouched);
    QVERIFY2(exchanges[2].frameOut > answering[0], "A's next frame went out before A's late answer");
    QCOMPARE(ignored, 0);
    QCOMPARE(nextCode, 0u);
    QCOMPARE(next, fresh);
}

void TestRtuClient::lateInstrumentNeverShiftsChunks_data()
{
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("requests");   // back to back, from a quiet line
    QTest::newRow("one attempt per chunk") << 1 << 4;
    QTest::newRow("three attempts per chunk") << 3 << 2;
}

// An instrument that answers every chunk a while after the client has given
// up on it, request after request: the client never takes such an answer,
// neither for the chunk it asked again nor for the next chunk or request,
// since it waits for the late answer before its next frame. The client's own
// moments and the simulator's log tell when each frame went out, when the
// client gave up on it and when its answer went out; a frame is judged only
// where they leave the client no choice, whatever the machine delayed.
void TestRtuClient::lateInstrumentNeverShiftsChunks()
{
    QFETCH(int, attempts);
    QFETCH(int, requests);
    constexpr int kChunk = 224;
    constexpr int kWanted = 3;
    constexpr int kMaxRounds = 20;
    // Far longer than a frame takes to cross the line, which is at once.
    constexpr int kFrameInMs = 2000;
    TInstrumentSimulator direct;
    QVERIFY(direct.StartRtuDirect());
    const QByteArray image = WithCrc32Trailer(FillPattern(3 * kChunk - 4, 110));
    direct.SetHoldingImage(2000, image);
    for (int chunk = 0; chunk < 3; ++chunk)
        direct.SetDelay(3, 2000 + chunk * kChunk / 2, kLateTimeoutMs + kLateByMs);
    auto client = MakeClient<TTimedSerialClient>(direct.RtuPortName(), kLateTimeoutMs);
    const QByteArray untouched(image.size(), '\x5A');
    const auto steady = [&](qint64 msecs) { return msecs < 0 ? msecs : direct.StartedAtMs() + msecs; };

    int checked = 0;          // late answers the next frame was held against
    int judgedRequests = 0;   // requests whose every exchange had to give up
    int gaveUp = 0;
    int exchangesSeen = 0;
    for (int round = 0; round < kMaxRounds && (checked < kWanted || judgedRequests == 0); ++round) {
        // Each round starts on a quiet line, with the instrument idle.
        QVERIFY(direct.WaitUntilHandled(kWait));
        QTest::qWait(2 * kLateTimeoutMs + kLateByMs);
        direct.ClearLog();
        client->ClearExchanges();
        QList<QPair<uint32_t, QByteArray>> outcomes;
        QList<int> lastFrame;   // of each request
        for (int run = 0; run < requests; ++run) {
            QByteArray buffer = untouched;
            TRequest request(buffer.data(), buffer.size(), 3, 2000, uint16_t(buffer.size() / 2), attempts);
            request.bytesPerRequest = kChunk;
            const uint32_t code = RunRequest(client.get(), &request, kWait);
            QVERIFY(code != kNoCompletion);
            outcomes.append({code, buffer});
            lastFrame.append(client->FramesOut().size() - 1);
        }
        const QList<TTimedSerialClient::TExchange> exchanges = client->FramesOut();
        // The simulator may miss a frame: the client flushes its side of the
        // line after giving up, which on a pseudo-terminal can take along
        // what has not yet reached the other side. Without every frame the
        // log cannot be matched with the exchanges, and the round proves
        // nothing.
        direct.WaitForFrames(exchanges.size(), kFrameInMs);
        QVERIFY(direct.WaitUntilHandled(kWait));
        const QList<TLoggedFrame> log = direct.Log();
        exchangesSeen += exchanges.size();
        if (log.size() != exchanges.size())
            continue;
        for (int j = 0; j < log.size(); ++j)
            QVERIFY(steady(log[j].msecs) >= exchanges[j].frameOut);

        // Exchange j gave up with every earlier answer out before it ended
        // its wait: those were thrown away before its frame went out, so the
        // next exchange can meet no answer but frame j's.
        const auto clean = [&](int j) {
            if (exchanges[j].heard || exchanges[j].waitOver < 0)
                return false;
            for (int i = 0; i < j; ++i) {
                if (log[i].answered < 0 || steady(log[i].answered) >= exchanges[j].waitOver)
                    return false;
            }
            return true;
        };
        const auto withinWait = [&](int j) {
            return LateAnswerWithinWait(exchanges[j], steady(log[j].answering), steady(log[j].answered));
        };
        // A frame is fair when nothing but its own answer could reach the
        // client in its exchange and the client had ended its wait for it
        // before that answer started going out: it had to give up.
        QVector<bool> fair(log.size(), false);
        for (int j = 0; j < log.size(); ++j) {
            const qint64 answering = steady(log[j].answering);
            const bool beforeAnswer = WaitOverBeforeAnswer(exchanges[j], answering);
            if (beforeAnswer && !exchanges[j].heard)
                ++gaveUp;
            if (beforeAnswer && (j == 0 || (clean(j - 1) && withinWait(j - 1)))) {
                fair[j] = true;
                QVERIFY2(!exchanges[j].heard,
                         qPrintable(QStringLiteral("frame %1 got bytes with nothing else on the line").arg(j)));
            }
            if (j + 1 >= log.size() || !clean(j) || !withinWait(j))
                continue;
            ++checked;
            QVERIFY2(exchanges[j + 1].frameOut > answering,
                     qPrintable(QStringLiteral("frame %1 went out before the late answer to frame %2").arg(j + 1).arg(j)));
            // Its exchange got nothing: the next frame asks the same registers
            // again or starts the next request.
            const int next = log[j + 1].FirstRegister();
            QVERIFY2(next == log[j].FirstRegister() || next == 2000,
                     qPrintable(QStringLiteral("frame %1 at %2 follows frame %3 at %4")
                                    .arg(j + 1).arg(next).arg(j).arg(log[j].FirstRegister())));
        }
        // A request whose every exchange was fair got nothing.
        for (int run = 0, from = 0; run < requests; from = lastFrame[run] + 1, ++run) {
            const bool all = lastFrame[run] >= from
                && std::all_of(fair.begin() + from, fair.begin() + lastFrame[run] + 1, [](bool f) { return f; });
            if (!all)
                continue;
            ++judgedRequests;
            QCOMPARE(outcomes[run].first, 23u);
            QCOMPARE(outcomes[run].second, untouched);
        }
    }
    QVERIFY2(gaveUp > 0, qPrintable(QStringLiteral("the client gave up on none of %1 exchanges answered late")
                                        .arg(exchangesSeen)));
    QVERIFY2(checked >= kWanted && judgedRequests > 0,
             qPrintable(QStringLiteral("only %1 late answers and %2 requests judged").arg(checked).arg(judgedRequests)));

    // Once the instrument is prompt again, the next request reads what it holds.
    direct.ClearFaults();
    client->settings.timeoutMs = kRoomyAnswerTimeoutMs;
    QByteArray buffer = untouched;
    TRequest request(buffer.data(), buffer.size(), 3, 2000, uint16_t(buffer.size() / 2), 3);
    request.bytesPerRequest = kChunk;
    QCOMPARE(RunRequest(client.get(), &request, kWait), 0u);
    QCOMPARE(buffer, image);
}

void TestRtuClient::completeAnswerEndsWithoutWaitingForQuiet_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<uint32_t>("expected");

    const QByteArray wire = TestFrames::ImageToWire(FillPattern(12, 120));
    QTest::newRow("registers") << 3 << TestFrames::WithRtuCrc(QByteArray(1, '\xF7') + TestFrames::ReadPdu(3, wire))
                               << 0u;
    QTest::newRow("exception") << 3 << TestFrames::WithRtuCrc(QByteArray::fromHex("F78302")) << 2u;
    QTest::newRow("discrete inputs") << 2 << TestFrames::WithRtuCrc(QByteArray::fromHex("F7020105")) << 0u;
    QTest::newRow("write acknowledgement") << 16 << TestFrames::WithRtuCrc(QByteArray::fromHex("F71000000006"))
                                           << 0u;
}

// An answer is over once as many bytes are in as the request calls for: the
// exchange does not wait for the line to fall quiet after it. At 50 baud the
// line would count as quiet only after almost 0.9 s without a byte (the
// pseudo-terminal itself does not pace the bytes), so such a wait would show.
void TestRtuClient::completeAnswerEndsWithoutWaitingForQuiet()
{
    QFETCH(int, function);
    QFETCH(QByteArray, answer);
    QFETCH(uint32_t, expected);

    TScriptedSerialPeer peer;
    QVERIFY(peer.Start());
    peer.SetResponder([&](const QByteArray&) { return TScriptedAnswer::Whole(answer); });
    auto client = MakeClient<TTimedSerialClient>(peer.PortName(), 2000);
    client->settings.baudRate = 50;
    QByteArray buffer = function == 2 ? QByteArray() : FillPattern(12, 121);
    TRequest request(function == 2 ? nullptr : buffer.data(), function == 2 ? 1 : 12, uint8_t(function),
                     function == 2 ? 40 : 0, function == 2 ? 1 : 6, 1);
    QCOMPARE(RunRequest(client.get(), &request, kWait), expected);
    const QList<TTimedSerialClient::TExchange> exchanges = client->Exchanges();
    QCOMPARE(exchanges.size(), 1);
    QVERIFY(exchanges[0].heard);
    // From the first byte, which came with the whole answer, until the
    // exchange was over: the settle and no wait for quiet. Time the process
    // stood still, or the client's thread waited for a processor, is no time
    // the client waited.
    const TTimedSerialClient::TExchange& exchange = exchanges[0];
    const qint64 waited = exchange.ended - exchange.waitOver - (exchange.queuedAtEnd - exchange.queuedAtWaitOver)
        - watch.StalledMs(exchange.waitOver, exchange.ended);
    QVERIFY2(waited < 800, qPrintable(QStringLiteral("%1 ms").arg(waited)));
    QCOMPARE(peer.Requests().size(), 1);
    if (function == 3 && expected == 0)
        QCOMPARE(buffer, FillPattern(12, 120));
    if (function == 2)
        QCOMPARE(request.ResponseByte(0), uint8_t(5));
}

void TestRtuClient::exchangeEndsByItsDeadline_data()
{
    QTest::addColumn<bool>("stalled");
    QTest::addColumn<bool>("noisy");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("boundMs");
    QTest::addColumn<uint32_t>("expected");

    // Timeout plus the 100 ms settle, with room for a busy machine.
    QTest::newRow("stalled write") << true << false << 1 << 1500 << 1500 + 100 + 800 << 23u;
    // The answer's length is in at once: no need for the timeout at all.
    QTest::newRow("endless noise") << false << true << 1 << 2000 << 2000 << 26u;
    QTest::newRow("endless noise, two attempts") << false << true << 2 << 2000 << 2000 + 100 << 26u;
}

// However the line misbehaves, an exchange is over by its timeout plus the
// settle; the wait for a noisy line to fall quiet between attempts is bounded
// too. The noise comes at 50 baud, where the line counts as quiet only after
// almost 0.9 s without a byte, so it never does.
void TestRtuClient::exchangeEndsByItsDeadline()
{
    QFETCH(bool, stalled);
    QFETCH(bool, noisy);
    QFETCH(int, attempts);
    QFETCH(int, timeoutMs);
    QFETCH(int, boundMs);
    QFETCH(uint32_t, expected);

    TScriptedSerialPeer peer;
    QVERIFY(peer.Start());
    if (stalled)
        QVERIFY(peer.SetClientOutputStalled(true));
    if (noisy)
        peer.SetNoise(QByteArray(4, '\x55'));
    auto client = MakeClient<TTimedSerialClient>(peer.PortName(), timeoutMs);
    if (noisy)
        client->settings.baudRate = 50;
    QByteArray buffer(12, '\x33');
    TRequest request(buffer.data(), 12, 3, 0, 6, attempts);
    const uint32_t code = RunRequest(client.get(), &request, kWait);
    // The exchanges from their start to their end. Time the process stood
    // still, or the client's thread waited for a processor, is no time the
    // client waited.
    const QList<TTimedSerialClient::TExchange> exchanges = client->Exchanges();
    QCOMPARE(exchanges.size(), attempts);
    qint64 ms = 0;
    for (const TTimedSerialClient::TExchange& exchange : exchanges)
        ms += exchange.ended - exchange.started - (exchange.queuedAtEnd - exchange.queuedAtStart)
            - watch.StalledMs(exchange.started, exchange.ended);
    peer.SetNoise({});
    peer.SetClientOutputStalled(false);
    // Noise may by chance carry a valid CRC; it never carries our address.
    QVERIFY2(code == expected || (expected == 26 && code == 27), qPrintable(QString::number(code)));
    QVERIFY2(ms < boundMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    QCOMPARE(buffer, QByteArray(12, '\x33'));
    if (stalled)
        QVERIFY(peer.Requests().isEmpty());
}

void TestRtuClient::missingPort()
{
    // A wait for an answer would take at least this time-out.
    auto client = MakeClient(QDir::tempPath() + QStringLiteral("/no-such-port"), 5000);
    QByteArray buffer(12, '\x77');
    TRequest request(buffer.data(), 12, 3, 0, 6, 3);
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(RunRequest(client.get(), &request, kWait), 24u);
    QCOMPARE(ModbusClientBase::ErrorText(24), ExpectedResultText(24));
    QCOMPARE(buffer, QByteArray(12, '\x77'));
    QVERIFY2(elapsed.elapsed() < 4000, "a port that does not open is not waited for");
}

// Whether a frame of the request went out: not while the port does not
// open, yes once the instrument took one, answered or not.
void TestRtuClient::frameWrittenTellsWhetherAFrameWentOut()
{
    auto client = MakeClient(sim.RtuPortName(), 300);
    framewritten::CheckEachRunTellsOfItself(
        client.get(), sim, 24u,
        [&] { client->settings.portName = QDir::tempPath() + QStringLiteral("/no-such-port"); },
        [&] {
            client->settings.portName = sim.RtuPortName();
            // The instrument answers now: only a stall would outlast a short wait.
            client->settings.timeoutMs = kRoomyAnswerTimeoutMs;
        },
        kWait);
}

// The instrument takes the first attempt's frame and its adapter is pulled
// before it answers: the later attempts find no port, but the frame went.
void TestRtuClient::frameWrittenOnAnEarlierAttemptCounts()
{
    TInstrumentSimulator gone;
    QVERIFY(gone.StartRtu());
    // Far longer than removing the port takes.
    auto client = MakeClient(gone.RtuPortName(), 10000);
    framewritten::CheckEarlierAttemptCounts(client.get(), gone, 24u, 3 * kWait);
}

void TestRtuClient::silentInstrumentTimesOut()
{
    sim.SetSilent(3, 0);
    auto client = MakeClient(sim.RtuPortName(), 300);
    QByteArray buffer(12, '\x44');
    TRequest request(buffer.data(), 12, 3, 0, 6, 1);
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(RunRequest(client.get(), &request, kWait), 23u);
    QVERIFY(elapsed.elapsed() >= 250);
    // A stalled line may still carry the frame when the client gives up.
    QVERIFY(sim.WaitForFrames(1, kWait));
    QCOMPARE(sim.Log().size(), 1);
    QCOMPARE(buffer, QByteArray(12, '\x44'));
}

// Chunk 3 fails twice and then succeeds; chunk 4 gets fresh attempts.
void TestRtuClient::retriesPerChunk()
{
    const QByteArray image = WithCrc32Trailer(FillPattern(892, 80));
    sim.SetHoldingImage(2000, image);
    sim.SetException(3, 2224, 6, 2);
    sim.SetException(3, 2336, 5, 2);
    auto client = MakeClient(sim.RtuPortName());
    QByteArray buffer(896, '\0');
    TRequest request(buffer.data(), 896, 3, 2000, 448, 3);
    request.bytesPerRequest = 224;
    QCOMPARE(RunRequest(client.get(), &request, kWait), 0u);
    QCOMPARE(buffer, image);
    QList<int> registers;
    for (const TLoggedFrame& frame : sim.Log())
        registers << frame.FirstRegister();
    QCOMPARE(registers, (QList<int>{2000, 2112, 2224, 2224, 2224, 2336, 2336, 2336}));
}

void TestRtuClient::requestKeepsTargetCapturedWhenQueued()
{
    const QByteArray image = FillPattern(12, 90);
    sim.SetHoldingImage(0, image);
    auto client = MakeClient(sim.RtuPortName());
    TCallbackRecorder recorder;
    recorder.Attach(client.get());
    QByteArray a(12, '\0');
    QByteArray b(12, '\0');
    TRequest first(a.data(), 12, 3, 0, 6, 1);
    TRequest second(b.data(), 12, 3, 0, 6, 1);
    client->AddRequest(&first);
    client->AddRequest(&second);
    client->settings.portName = QStringLiteral("/nonexistent/tty");
    client->settings.baudRate = 9600;
    client->SetAddressAndMode(1);
    QVERIFY(recorder.WaitFor(&second, kWait));
    QCOMPARE(recorder.CodeFor(&first), 0u);
    QCOMPARE(recorder.CodeFor(&second), 0u);
    QCOMPARE(b, image);
    QCOMPARE(sim.Log().size(), 2);
}

void TestRtuClient::shutdownWhileBusy()
{
    const QByteArray image = FillPattern(12, 95);
    sim.SetHoldingImage(0, image);
    // The running exchange is held until Shutdown has dropped the queue.
    sim.Hold(3, 0);
    auto client = MakeClient(sim.RtuPortName(), kWait);
    TCallbackRecorder recorder;
    recorder.Attach(client.get());
    QByteArray a(12, '\0');
    QByteArray b(12, '\0');
    TRequest running(a.data(), 12, 3, 0, 6, 1);
    TRequest queued(b.data(), 12, 3, 100, 6, 1);
    client->AddRequest(&running);
    client->AddRequest(&queued);
    QVERIFY(sim.WaitForFrames(1, kWait));
    std::thread releaser = OnceDropped(client.get(), &queued, [&] { sim.Release(3, 0); });
    client->Shutdown();
    releaser.join();
    QCOMPARE(a, image);
    QVERIFY(!client->IsBusy(&queued));
    client.reset();
    QTest::qWait(100);
    QCOMPARE(recorder.CountFor(&queued), 0);
    QCOMPARE(sim.Log().size(), 1);

    // The port was closed: a new client can use it at once.
    auto next = MakeClient(sim.RtuPortName());
    recorder.Attach(next.get());
    sim.ClearFaults();
    next->AddRequest(&queued);
    QVERIFY(recorder.WaitFor(&queued, kWait));
    QCOMPARE(recorder.CodeFor(&queued), 0u);
}

QTEST_GUILESS_MAIN(TestRtuClient)
#include "tst_rtuclient.moc"

// The request queue and the chunk-and-retry loop of the Modbus master, with an
// in-memory device in place of a transport.

#include <QRandomGenerator>
#include <QtTest>

#include <thread>

#include "support/MemoryImage.h"
#include "support/OnceDropped.h"
#include "modbus/ModbusClientBase.h"
#include "modbus/tst_worker_fakeclient.h"

namespace {

using TRequest = ModbusClientBase::TRequest;
using TRanges = QList<QPair<int, int>>;

// The same size and seed give the same bytes on every call, so a test can build the expected data
// again instead of keeping a copy. bounded(255) yields 0 to 254, and adding 1 gives 1 to 255.
QByteArray Pattern(int size, uint32_t seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(1 + random.bounded(255));   // never the untouched-fill value 0
    return bytes;
}

// First register and count of every frame sent, from the frame itself.
QList<QPair<int, int>> FrameRanges(const QList<TFakeClient::TExchange>& exchanges)
{
    // A request frame without a TCP header starts with one address byte and one function byte. The
    // big-endian first register therefore sits at offset 2 and the count at offset 4: F7 03 00 00
    // 00 06 gives {0, 6}.
    QList<QPair<int, int>> ranges;
    for (const TFakeClient::TExchange& exchange : exchanges)
        ranges.append({Be16(exchange.frame, 2), Be16(exchange.frame, 4)});
    return ranges;
}

// Builds the refusal a Modbus device would send to this frame: the address, the function with its
// top bit set, the code and the CRC. For a frame starting F7 03 and code 4 that is F7 83 04 plus
// the CRC.
QByteArray ExceptionAnswer(const QByteArray& frame, int code)
{
    QByteArray pdu = frame.left(1);
    pdu.append(char(uint8_t(frame.at(1)) | 0x80));
    pdu.append(char(code));
    return WithCrc16(pdu);
}

} // namespace

// Qt Test runs each private slot as a test, once per row if a slot of the same name ending in
// _data exists. Most tests attach a recorder before queueing anything, so that no completion is
// missed, and then wait with the QTRY macros. Those keep the event loop turning, which lets
// completions raised in the worker thread reach the test thread.
class TestWorker : public QObject
{
    Q_OBJECT

private slots:
    void chunking_data();
    void chunking();
    void retries_data();
    void retries();
    void requestsThatCannotTransfer_data();
    void requestsThatCannotTransfer();
    void discreteInputWithoutBuffer();
    void discreteInputs_data();
    void discreteInputs();
    void nullRequestIsIgnored();
    void twoReceiversSeeEveryCompletion();
    void sameRequestQueuedTwiceRunsTwice();
    void removeAndBusy();
    void targetIsCapturedWhenQueued();
    void shutdownWhileBusy();
    void destroyWhileBusy();
    void shutdownFromInsideTheWorker();
};

void TestWorker::chunking_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("firstRegister");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bytesPerRequest");
    QTest::addColumn<TRanges>("ranges");
    // One letter per step of the client: X for an exchange and P after a successful exchange that
    // carried a full bytesPerRequest. A shorter last chunk ends the string without a P, while an
    // exact multiple ends with one.
    QTest::addColumn<QString>("events");

    // Lists equal, adjoining chunks. full(2000, 9, 112) runs from {2000, 112} to {2896, 112}, so
    // the next free register is 2000 + 9 * 112 = 3008.
    auto full = [](int first, int chunks, int registers) {
        QList<QPair<int, int>> ranges;
        for (int i = 0; i < chunks; ++i)
            ranges.append({first + i * registers, registers});
        return ranges;
    };
    // 2200 bytes are nine chunks of 224 (2016 bytes) and a rest of 184 bytes, which is 92
    // registers starting at 3008.
    QTest::newRow("2200-byte write") << 16 << 2000 << 2200 << 224 << (full(2000, 9, 112) << QPair<int, int>(3008, 92))
                                     << QString("XP").repeated(9) + "X";
    // 17 * 224 = 3808 bytes leave 32, so the last frame asks for 16 registers from 17 * 112 =
    // 1904.
    QTest::newRow("3840-byte read") << 4 << 0 << 3840 << 224 << (full(0, 17, 112) << QPair<int, int>(1904, 16))
                                    << QString("XP").repeated(17) + "X";
    QTest::newRow("1200-byte read") << 4 << 0 << 1200 << 224 << (full(0, 5, 112) << QPair<int, int>(560, 40))
                                    << QString("XP").repeated(5) + "X";
    QTest::newRow("448-byte read") << 3 << 2000 << 448 << 224 << full(2000, 2, 112) << QString("XPXP");
    QTest::newRow("whole 12-byte read") << 3 << 0 << 12 << 12 << full(0, 1, 6) << QString("XP");
    QTest::newRow("448-byte write") << 16 << 2000 << 448 << 224 << full(2000, 2, 112) << QString("XPXP");
    // The buffer is the limit here: 56 bytes make 28 registers, although 224 bytes per exchange
    // would allow 112. As the chunk is not a full one, no P follows.
    QTest::newRow("more per exchange than the buffer") << 3 << 1900 << 56 << 224 << full(1900, 1, 28) << QString("X");
}

void TestWorker::chunking()
{
    QFETCH(int, function);
    QFETCH(int, firstRegister);
    QFETCH(int, size);
    QFETCH(int, bytesPerRequest);
    QFETCH(TRanges, ranges);
    QFETCH(QString, events);

    TFakeClient client;
    TCallbackRecorder recorder;
    recorder.Attach(&client);
    const QByteArray image = Pattern(size, uint32_t(size));
    // A write starts with the data in the buffer and the device without it; a read is the other
    // way round. The pattern holds no zero byte, so any byte of the zeroed read buffer that is not
    // filled makes the final comparison fail.
    QByteArray buffer = function == 16 ? image : QByteArray(size, '\0');
    if (function != 16)
        client.SetImage(firstRegister, image);
    TRequest request(buffer.data(), size, uint8_t(function), uint16_t(firstRegister), uint16_t(size / 2), 3);
    request.bytesPerRequest = uint32_t(bytesPerRequest);
    client.AddRequest(&request);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, 20000);
    QCOMPARE(recorder.calls[0].code, uint32_t(0));
    QCOMPARE(recorder.calls[0].request, &request);
    QVERIFY(!recorder.wrongThread);
    // The order of the list counts too: chunks must go out by ascending register, without gaps or
    // overlaps.
    QCOMPARE(FrameRanges(client.Exchanges()), ranges);
    QCOMPARE(client.Events(), events);
    if (function == 16) {
        QCOMPARE(client.Image(firstRegister, size), image);
    } else {
        QCOMPARE(buffer, image);
    }
}

void TestWorker::retries_data()
{
    // The limit applies to each chunk, not to the whole request. Values below 1 still give one
    // try.
    QTest::addColumn<int>("attempts");
    // Per exchange in turn: 0 the device's own answer, -1 no answer, else an
    // exception answer with that code.
    QTest::addColumn<QList<int>>("plan");
    QTest::addColumn<QString>("events");
    QTest::addColumn<uint32_t>("code");
    // Number of leading chunks whose data must be in the buffer at the end, whether or not the
    // request as a whole succeeded.
    QTest::addColumn<int>("chunksLanded");

    // Three chunks of 224 bytes.
    QTest::newRow("fail, fail, succeed on chunk 2") << 3 << QList<int>{0, 4, -1, 0, 0} << "XPXXXPXP" << uint32_t(0) << 3;
    // Four exchanges fail in all, more than the limit of 3, yet the request succeeds. Chunk 2 uses
    // two failures and a success, then chunk 3 does the same with a count that starts again.
    QTest::newRow("chunk 3 gets fresh attempts") << 3 << QList<int>{0, 4, 6, 0, 4, 6, 0}
                                                 << "XPXXXPXXXP" << uint32_t(0) << 3;
    // The reported code is that of the last failure, 2, not the first, 4. The final 0 in the plan
    // would let another exchange succeed, so the event string also shows that none is made after
    // the third failure.
    QTest::newRow("chunk 2 exhausted") << 3 << QList<int>{0, 4, 6, 2, 0} << "XPXXX" << uint32_t(2) << 1;
    // Silence has a code of its own, 23, and as the last failure it replaces the exception codes 4
    // and 6 seen before it.
    QTest::newRow("last failure silent") << 3 << QList<int>{0, 4, 6, -1} << "XPXXX" << uint32_t(23) << 1;
    QTest::newRow("one attempt") << 1 << QList<int>{6, 0} << "X" << uint32_t(6) << 0;
    QTest::newRow("no attempts counts as one") << 0 << QList<int>{6, 0} << "X" << uint32_t(6) << 0;
    QTest::newRow("negative attempts count as one") << -5 << QList<int>{-1, 0} << "X" << uint32_t(23) << 0;
    // Zero attempts does not mean zero exchanges: each of the three chunks is still sent once, and
    // the request completes normally.
    QTest::newRow("no attempts, success") << 0 << QList<int>{0, 0, 0} << "XPXPXP" << uint32_t(0) << 3;
}

void TestWorker::retries()
{
    QFETCH(int, attempts);
    QFETCH(QList<int>, plan);
    QFETCH(QString, events);
    QFETCH(uint32_t, code);
    QFETCH(int, chunksLanded);

    TFakeClient client;
    TCallbackRecorder recorder;
    recorder.Attach(&client);
    const int size = 3 * 224;
    const QByteArray image = Pattern(size, 7);
    client.SetImage(2000, image);
    client.SetPlan([plan](int index, const QByteArray& frame, const QByteArray& good) {
        // The index counts exchanges, failed ones included, and not chunks. Past the end of the
        // plan the device's own answer is used.
        const int step = index < plan.size() ? plan[index] : 0;
        if (step == 0)
            return good;
        if (step < 0)
            return QByteArray();
        return ExceptionAnswer(frame, step);
    });
    QByteArray buffer(size, '\0');
    TRequest request(buffer.data(), size, 3, 2000, uint16_t(size / 2), attempts);
    request.bytesPerRequest = 224;
    client.AddRequest(&request);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, 10000);
    QCOMPARE(client.Events(), events);
    QCOMPARE(recorder.calls[0].code, code);
    // Chunks already received stay; later ones are never asked for.
    QCOMPARE(buffer.left(224 * chunksLanded), image.left(224 * chunksLanded));
    // The rest must still hold its initial zeros. With one chunk landed, bytes 224 to 671 are
    // checked, so a failed exchange must not leave partial data behind.
    QCOMPARE(buffer.mid(224 * chunksLanded), QByteArray(size - 224 * chunksLanded, '\0'));
    // A retry repeats the same chunk.
    const QList<TFakeClient::TExchange> exchanges = client.Exchanges();
    // Starts at 1 because each exchange is compared with the one before it. Only the first
    // register is compared, and only after an exchange that ended with a non-zero code.
    for (int i = 1; i < exchanges.size(); ++i) {
        if (exchanges[i - 1].code != 0)
            QCOMPARE(Be16(exchanges[i].frame, 2), Be16(exchanges[i - 1].frame, 2));
    }
}

void TestWorker::requestsThatCannotTransfer_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bytesPerRequest");
    QTest::newRow("size 0") << 3 << 0 << 12;
    QTest::newRow("negative size") << 3 << -4 << 12;
    // A chunk size of zero would never move through the 12 bytes, so it has to be refused before
    // the loop begins.
    QTest::newRow("nothing per exchange") << 3 << 12 << 0;
    // Registers come whole: an odd byte would be read into nowhere or written
    // from nowhere.
    QTest::newRow("read of 13 bytes") << 3 << 13 << 14;
    QTest::newRow("write of 13 bytes") << 16 << 13 << 14;
    // Five bytes are two and a half registers. The total of 12 is even, so this row fails on the
    // chunk size alone.
    QTest::newRow("odd bytes per exchange") << 4 << 12 << 5;
    QTest::newRow("odd bytes per write") << 16 << 12 << 5;
    // Function 2 counts two bytes of bytesPerRequest per input, so 1 comes to no input at all.
    // Size 2 is valid in itself.
    QTest::newRow("inputs: less than one per exchange") << 2 << 2 << 1;
}

// Nothing reaches the wire, nothing lands in the buffer, and the code is the
// master's own ("nothing was written"), never one an instrument could send.
void TestWorker::requestsThatCannotTransfer()
{
    QFETCH(int, function);
    QFETCH(int, size);
    QFETCH(int, bytesPerRequest);
    TFakeClient client;
    TCallbackRecorder recorder;
    recorder.Attach(&client);
    client.SetImage(0, Pattern(16, 5));
    // The buffer's 16 bytes exceed the largest size used, 13, so a write just past the requested
    // size would show as well. Its filler differs from the device's pattern, which makes a
    // transfer in either direction visible.
    const QByteArray untouched(16, '\x11');
    QByteArray buffer = untouched;
    TRequest request(buffer.data(), size, uint8_t(function), 0, 0, 3);
    request.bytesPerRequest = uint32_t(bytesPerRequest);
    request.frameWritten = true;   // as an earlier run that did write leaves it
    client.AddRequest(&request);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, 10000);
    QCOMPARE(recorder.calls[0].code, uint32_t(25));
    // The flag has to be cleared even though no frame is built, or the caller would take the state
    // of the earlier run for this one.
    QVERIFY(!request.frameWritten);
    QCOMPARE(ModbusClientBase::ErrorText(recorder.calls[0].code), QStringLiteral("Ошибка записи данных в порт"));
    QVERIFY(client.Exchanges().isEmpty());
    QCOMPARE(buffer, untouched);
    QCOMPARE(client.Image(0, 16), Pattern(16, 5));
    QVERIFY(!client.IsBusy(&request));
}

// Without a buffer the answer can only be read from the request itself, through ResponseByte.
// bytesPerRequest is left as the constructor sets it.
void TestWorker::discreteInputWithoutBuffer()
{
    TFakeClient client;
    TCallbackRecorder recorder;
    recorder.Attach(&client);
    client.SetImage(40, LeUint32(0x00010000u));   // input 40 set, 41 clear
    TRequest request(nullptr, 1, 2, 40, 1, 1);
    client.AddRequest(&request);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, 10000);
    QCOMPARE(recorder.calls[0].code, uint32_t(0));
    QCOMPARE(client.Exchanges().size(), 1);
    // The first input asked for is the lowest bit of the first byte, so input 40 being on gives 1.
    QCOMPARE(request.ResponseByte(0), uint8_t(1));
}

// Inputs fill each byte from the lowest bit up. 8D is 1000 1101, so inputs 40, 42, 43 and 47 are
// on; 86 is 1000 0110, so inputs 49, 50 and 55 are on.
void TestWorker::discreteInputs_data()
{
    QTest::addColumn<bool>("withBuffer");
    QTest::addColumn<int>("size");             // bytes of bits
    QTest::addColumn<int>("bytesPerRequest");  // two per input
    QTest::addColumn<int>("inputs");           // asked for in the one exchange
    QTest::addColumn<QByteArray>("bits");      // the answer's data

    // Inputs 40.. : on, off, on, on, off, off, off, on | off, on, on, off, off, off, off, on | on
    QTest::newRow("16 inputs, no buffer") << false << 2 << 32 << 16 << QByteArray::fromHex("8D86");
    QTest::newRow("16 inputs into 2 bytes") << true << 2 << 32 << 16 << QByteArray::fromHex("8D86");
    // 18 / 2 = 9 inputs need two bytes. The second byte carries only input 48, which is off, and
    // its unused bits stay clear even though input 49 is on in the device.
    QTest::newRow("9 inputs into 2 bytes") << true << 2 << 18 << 9 << QByteArray::fromHex("8D00");
    // 40 / 2 = 20 inputs are allowed per exchange, but two bytes hold 2 * 8 = 16, and the smaller
    // number goes into the frame.
    QTest::newRow("more asked than 2 bytes hold") << true << 2 << 40 << 16 << QByteArray::fromHex("8D86");
    QTest::newRow("one input") << true << 1 << 2 << 1 << QByteArray::fromHex("01");
}

// A read of discrete inputs counts bits: the buffer's size bounds the inputs
// asked for at eight per byte, and the answer's bytes land as they came.
void TestWorker::discreteInputs()
{
    QFETCH(bool, withBuffer);
    QFETCH(int, size);
    QFETCH(int, bytesPerRequest);
    QFETCH(int, inputs);
    QFETCH(QByteArray, bits);

    TFakeClient client;
    TCallbackRecorder recorder;
    recorder.Attach(&client);
    // Twenty inputs are defined, more than the 16 that fit in two bytes. Asking for too many would
    // thus be answered with real data and be caught by the count, not by a gap in the image.
    const QVector<uint16_t> states{1, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    client.SetImage(40, RegistersToImage(states));
    QByteArray buffer(size, '\x5A');
    TRequest request(withBuffer ? buffer.data() : nullptr, size, 2, 40, 0, 1);
    // The constructor was given a count of 0, so the number of inputs has to come from this value
    // and the size.
    request.bytesPerRequest = uint32_t(bytesPerRequest);
    client.AddRequest(&request);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, 10000);
    QCOMPARE(recorder.calls[0].code, uint32_t(0));
    const QList<TFakeClient::TExchange> exchanges = client.Exchanges();
    QCOMPARE(exchanges.size(), 1);
    QCOMPARE(Be16(exchanges[0].frame, 2), uint16_t(40));
    QCOMPARE(int(Be16(exchanges[0].frame, 4)), inputs);
    // Rounds up to whole bytes: 1 input takes one byte, 9 and 16 take two. The hex form makes a
    // mismatch readable in the test log.
    QCOMPARE(request.rxData.toHex(' '), bits.left((inputs + 7) / 8).toHex(' '));
    // The comparison above has already fixed rxData at one or two bytes, so the modulo cannot
    // divide by zero. In the present rows bits has the same length, so the index does not wrap.
    for (int i = 0; i < bits.size(); ++i)
        QCOMPARE(request.ResponseByte(unsigned(i)), uint8_t(bits.at(i % request.rxData.size())));
    if (withBuffer)
        QCOMPARE(buffer.toHex(' '), bits.left(size).toHex(' '));
}

void TestWorker::nullRequestIsIgnored()
{
    TFakeClient client;
    TCallbackRecorder recorder;
    recorder.Attach(&client);
    // A QSignalSpy records in the emitting call, so the count can be read straight after
    // AddRequest without waiting.
    QSignalSpy added(&client, &ModbusClientBase::requestAdded);
    client.AddRequest(nullptr);
    QCOMPARE(added.count(), 0);
    QVERIFY(!client.IsBusy(nullptr));
    client.RemoveRequest(nullptr);

    // The next real request is the only thing that happens.
    QByteArray buffer(12, '\0');
    TRequest request(buffer.data(), 12, 3, 0, 6, 1);
    client.AddRequest(&request);
    QCOMPARE(added.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, 10000);
    // Waiting for one completion cannot show that there is no second. The extra 50 ms of event
    // loop give a stray one time to arrive before the count is read again.
    QTest::qWait(50);
    QCOMPARE(recorder.calls.size(), 1);
    QCOMPARE(client.Exchanges().size(), 1);
}

void TestWorker::twoReceiversSeeEveryCompletion()
{
    TFakeClient client;
    TCallbackRecorder first, second;
    first.Attach(&client);
    first.Attach(&client);   // repeated connection: still one call per completion
    second.Attach(&client);
    QByteArray a(12, '\0'), b(8, '\0');
    TRequest requestA(a.data(), 12, 3, 0, 6, 1);
    TRequest requestB(b.data(), 8, 4, 100, 4, 1);
    client.AddRequest(&requestA);
    client.AddRequest(&requestB);
    QTRY_COMPARE_WITH_TIMEOUT(first.calls.size(), 2, 10000);
    // Each receiver gets its own delivery, so the first having both calls does not prove that the
    // second has them.
    QTRY_COMPARE_WITH_TIMEOUT(second.calls.size(), 2, 10000);
    QTest::qWait(50);
    for (TCallbackRecorder* receiver : {&first, &second}) {
        QCOMPARE(receiver->calls.size(), 2);
        QCOMPARE(receiver->calls[0].request, &requestA);
        QCOMPARE(receiver->calls[1].request, &requestB);
        QVERIFY(!receiver->wrongThread);
    }
}

void TestWorker::sameRequestQueuedTwiceRunsTwice()
{
    TFakeClient client;
    TCallbackRecorder recorder;
    recorder.Attach(&client);
    QByteArray buffer(12, '\0');
    TRequest request(buffer.data(), 12, 3, 0, 6, 1);
    // Must come before the requests are added, otherwise the worker could finish an exchange
    // before the test looks. While held, the worker signals entered at an exchange and waits there
    // for a permit from proceed.
    client.Hold(true);
    client.AddRequest(&request);
    client.AddRequest(&request);
    // Once this succeeds the worker is inside the first exchange and cannot go on, so the IsBusy
    // check below does not depend on timing.
    QVERIFY(client.entered.tryAcquire(1, 10000));
    QVERIFY(client.IsBusy(&request));
    client.proceed.release();
    QVERIFY(client.entered.tryAcquire(1, 10000));
    // One occurrence done, the second running: still busy.
    QVERIFY(client.IsBusy(&request));
    client.proceed.release();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 2, 10000);
    QVERIFY(!client.IsBusy(&request));
    QCOMPARE(client.Exchanges().size(), 2);
}

void TestWorker::removeAndBusy()
{
    TFakeClient client;
    TCallbackRecorder recorder;
    recorder.Attach(&client);
    QByteArray a(12, '\0'), b(12, '\0'), c(12, '\0');
    TRequest running(a.data(), 12, 3, 0, 6, 1);
    TRequest withdrawn(b.data(), 12, 3, 100, 6, 1);
    TRequest kept(c.data(), 12, 3, 200, 6, 1);
    client.Hold(true);
    client.AddRequest(&running);
    QVERIFY(client.entered.tryAcquire(1, 10000));
    client.AddRequest(&withdrawn);
    client.AddRequest(&kept);
    // The second occurrence stands behind kept, so removing only the first match, or only the
    // front of the queue, would leave it to run.
    client.AddRequest(&withdrawn);
    QVERIFY(client.IsBusy(&running));
    QVERIFY(client.IsBusy(&withdrawn));
    QVERIFY(client.IsBusy(&kept));

    // Both removals happen while the worker is held in the first exchange, so the queue cannot
    // change under them.
    client.RemoveRequest(&withdrawn);   // every queued occurrence
    client.RemoveRequest(&running);     // the running one goes on
    QVERIFY(!client.IsBusy(&withdrawn));
    QVERIFY(client.IsBusy(&running));
    QVERIFY(client.IsBusy(&kept));

    client.proceed.release();
    // The exchange entered now has to be that of kept, as nothing else is left in the queue. It
    // needs a permit of its own.
    QVERIFY(client.entered.tryAcquire(1, 10000));
    client.proceed.release();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 2, 10000);
    QTest::qWait(50);
    QCOMPARE(recorder.calls.size(), 2);
    QCOMPARE(recorder.calls[0].request, &running);
    QCOMPARE(recorder.calls[1].request, &kept);
    QCOMPARE(recorder.CountFor(&withdrawn), 0);
    QVERIFY(!client.IsBusy(&running));
    QVERIFY(!client.IsBusy(&kept));
    // Registers 0 and 200 were asked for and 100 was not, which shows that the withdrawn request
    // never reached the device, beyond its completion being absent.
    const QList<QPair<int, int>> expected{{0, 6}, {200, 6}};
    QCOMPARE(FrameRanges(client.Exchanges()), expected);
}

void TestWorker::targetIsCapturedWhenQueued()
{
    TFakeClient client(247);
    TCallbackRecorder recorder;
    recorder.Attach(&client);
    QByteArray a(12, '\0'), b(12, '\0'), c(12, '\0');
    TRequest first(a.data(), 12, 3, 0, 6, 1);
    TRequest second(b.data(), 12, 3, 0, 6, 1);
    TRequest third(c.data(), 12, 3, 0, 6, 1);
    client.Hold(true);
    client.AddRequest(&first);
    QVERIFY(client.entered.tryAcquire(1, 10000));
    // Queued under the old target but not started, this request tells capture at queueing apart
    // from capture at sending.
    client.AddRequest(&second);
    // Changed while one request runs and another waits: only later ones follow.
    client.SetAddressAndMode(0x0105);
    client.AddRequest(&third);
    // The hold is lifted before the permit is given, so the two later requests pass without
    // permits of their own. The single permit is for the exchange already waiting.
    client.Hold(false);
    client.proceed.release();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 3, 10000);
    for (const TCallbackRecorder::TCall& call : recorder.calls)
        QCOMPARE(call.code, uint32_t(0));

    const QList<TFakeClient::TExchange> exchanges = client.Exchanges();
    QCOMPARE(exchanges.size(), 3);
    QCOMPARE(exchanges[0].frame, WithCrc16(QByteArray::fromHex("F70300000006")));
    QCOMPARE(exchanges[1].frame, WithCrc16(QByteArray::fromHex("F70300000006")));
    // The new target changes both the address, now 05, and the framing, now Modbus TCP. Skipping
    // the two transaction bytes leaves protocol 0000, length 0006, unit 05, function 03, register
    // 0 and count 6, with no CRC at the end.
    QCOMPARE(exchanges[2].frame.mid(2), QByteArray::fromHex("0000000605 0300000006"));
}

void TestWorker::shutdownWhileBusy()
{
    auto client = std::make_unique<TFakeClient>();
    TCallbackRecorder recorder;
    recorder.Attach(client.get());
    QByteArray a(448, '\0'), b(12, '\0'), c(12, '\0');
    client->SetImage(0, Pattern(448, 3));
    // 448 bytes at 224 per exchange make two chunks, each of which stops at the hold. That is why
    // two permits are released later.
    TRequest running(a.data(), 448, 3, 0, 224, 3);
    running.bytesPerRequest = 224;
    TRequest queued(b.data(), 12, 3, 0, 6, 1);
    TRequest late(c.data(), 12, 3, 0, 6, 1);
    client->Hold(true);
    client->AddRequest(&running);
    client->AddRequest(&queued);
    QVERIFY(client->entered.tryAcquire(1, 10000));

    // Shutdown blocks until the running request is through; let its two
    // chunks go from another thread once the queue has been dropped.
    TFakeClient* raw = client.get();
    // Shutdown occupies the test thread, so the permits must come from elsewhere. Releasing them
    // before the queue is dropped could let the queued request start.
    std::thread releaser = OnceDropped(raw, &queued, [raw] { raw->proceed.release(2); });
    client->Shutdown();
    // A std::thread that is destroyed while still joinable ends the program, so the join comes
    // before any check that may leave the function early.
    releaser.join();

    QVERIFY(!client->WorkerRunning());
    // The running request finished whole and its transport was closed after it.
    QCOMPARE(client->Events(), QString("XPXPC"));
    QCOMPARE(a, Pattern(448, 3));
    QVERIFY(!client->IsBusy(&running));
    QVERIFY(!client->IsBusy(&queued));

    client->AddRequest(&late);   // not taken any more
    QVERIFY(!client->IsBusy(&late));
    client->Shutdown();          // a second call is harmless
    // The worker has ended, but its completion still waits for the test thread's event loop. Only
    // the running request reports; the dropped one gives no completion, not even an error.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, 10000);
    QTest::qWait(50);
    QCOMPARE(recorder.calls.size(), 1);
    QCOMPARE(recorder.calls[0].request, &running);
    QCOMPARE(recorder.calls[0].code, uint32_t(0));
    QCOMPARE(client->Exchanges().size(), 2);
    // The destructor has to cope with a client that was already shut down.
    client.reset();
}

void TestWorker::destroyWhileBusy()
{
    auto client = std::make_unique<TFakeClient>();
    TCallbackRecorder recorder;
    recorder.Attach(client.get());
    const QByteArray image = Pattern(12, 9);
    client->SetImage(0, image);
    // The filler is neither zero nor the image, so a buffer that was written to can be told from
    // one that was not.
    const QByteArray untouched(12, '\x11');
    QByteArray a = untouched, b = untouched;
    TRequest running(a.data(), 12, 3, 0, 6, 1);
    TRequest queued(b.data(), 12, 3, 0, 6, 1);
    client->Hold(true);
    client->AddRequest(&running);
    client->AddRequest(&queued);
    QVERIFY(client->entered.tryAcquire(1, 10000));
    // reset() clears the smart pointer before it runs the destructor, so the releaser needs its
    // own copy of the address. It uses the client during destruction, which means the worker must
    // be joined before the members used by an exchange are gone.
    TFakeClient* raw = client.get();
    // Enough permits for both, so a queued request that still ran would show
    // rather than hang the join. They go once the destruction has dropped the
    // queue.
    std::thread releaser = OnceDropped(raw, &queued, [raw] { raw->proceed.release(2); });
    client.reset();   // joins the worker after the running exchange; the queued one never runs
    releaser.join();
    QTest::qWait(50);   // room for a late completion to arrive
    QCOMPARE(recorder.calls.size(), 1);
    QCOMPARE(recorder.calls[0].request, &running);
    QCOMPARE(recorder.calls[0].code, uint32_t(0));
    QCOMPARE(recorder.CountFor(&queued), 0);
    QCOMPARE(a, image);
    // Together with the missing completion this shows that the queued request was not run silently
    // either.
    QCOMPARE(b, untouched);
}

void TestWorker::shutdownFromInsideTheWorker()
{
    auto client = std::make_unique<TFakeClient>();
    TFakeClient* raw = client.get();
    QByteArray a(12, '\0'), b(12, '\0');
    TRequest first(a.data(), 12, 3, 0, 6, 1);
    TRequest second(b.data(), 12, 3, 0, 6, 1);
    // A slot run by the worker itself stops the client: the queue is dropped
    // and the thread ends without joining itself.
    connect(raw, &ModbusClientBase::Callback, raw, [raw](uint32_t, TRequest*) { raw->Shutdown(); },
            Qt::DirectConnection);
    client->Hold(true);
    client->AddRequest(&first);
    client->AddRequest(&second);
    QVERIFY(client->entered.tryAcquire(1, 10000));
    client->proceed.release();
    // No recorder is attached and the test thread does not call Shutdown, so the end of the worker
    // is polled for. Had it taken the second request, it would stand in the held exchange without
    // a permit and this wait would time out.
    QTRY_VERIFY_WITH_TIMEOUT(!raw->WorkerRunning(), 10000);
    QCOMPARE(client->Exchanges().size(), 1);
    QVERIFY(!client->IsBusy(&second));
    client.reset();   // joins a finished thread: must neither hang nor crash
}

// Runs the tests under a QCoreApplication: the event loop that queued signals need is there, but
// no display is required.
QTEST_GUILESS_MAIN(TestWorker)
#include "tst_worker.moc"

// Frames, answer checks, checksums, result texts and the buffer byte order of
// the Modbus master, driven through the client's own worker with an in-memory
// device.

#include <QRandomGenerator>
#include <QtTest>

#include "support/MemoryImage.h"
#include "modbus/Crc.h"
#include "modbus/ModbusClientBase.h"
#include "modbus/tst_worker_fakeclient.h"

namespace {

// Runs requests one at a time through a fake client and compares the sent frame, the result code
// and the caller's buffer with expected bytes. RunOnce queues a request, waits for its completion
// and returns the code together with the recorded exchanges. A plan set on the client beforehand
// decides what the device answers, and these wrap kinds choose how a table's answer is framed or
// spoiled. Checksums, result texts and the buffer copies are tested by direct calls without a
// client. The MBAP identifier counter is shared by the whole process, so one test depends on
// running first.
enum TWrap { Proper, Raw, WrongId, BadCrc, WrongProtocol, WrongLength };

struct TOutcome
{
    // Stays at this value when no completion arrives or the first one belongs to another request,
    // so a timeout cannot pass for success, which is 0.
    uint32_t code = 0xFFFFFFFFu;
    QList<TFakeClient::TExchange> exchanges;
};

// Queues `request` once and waits for its completion in the GUI thread.
TOutcome RunOnce(TFakeClient& client, ModbusClientBase::TRequest& request)
{
    TCallbackRecorder recorder;
    // Attached before the request is queued, so that even an immediate completion is recorded.
    recorder.Attach(&client);
    client.AddRequest(&request);
    TOutcome outcome;
    // qWaitFor keeps processing events while it waits, which lets a completion from the worker
    // reach this thread. It gives up after 10 seconds.
    if (QTest::qWaitFor([&] { return !recorder.calls.isEmpty(); }, 10000) && recorder.calls.first().request == &request)
        outcome.code = recorder.calls.first().code;
    outcome.exchanges = client.Exchanges();
    return outcome;
}

QByteArray Hex(const char* text)
{
    // Spaces only group bytes for the reader: "F7 03" becomes the two bytes 0xF7 0x03.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

// Looks at answers that failed as unreadable frames and may overrule the code.
class TExtensionReceiver : public QObject
{
    Q_OBJECT

public:
    int calls = 0;
    QByteArray seen;
    uint32_t seenCode = 0;
    // Written over the code of every answer this receiver sees; 0 claims success.
    uint32_t replacement = 0;

public slots:
    // Both parameters are references, so the assignment to code changes the caller's result. The
    // incoming code has to be saved before it is overwritten. The SLOT() strings in the last test
    // must match this signature.
    void OnExtension(uint32_t& code, QByteArray& data)
    {
        ++calls;
        seen = data;
        seenCode = code;
        code = replacement;
    }
};

class TestFrames : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs private slots in the order of declaration, so it is this position that makes
    // the test the first one.
    void firstMbapFrameOfProcessCarriesIdOne();
    void crcCheckValues();
    void crcAgainstBitwiseReference_data();
    void crcAgainstBitwiseReference();
    void frames_data();
    void frames();
    void answerCheck_data();
    void answerCheck();
    void errorText_data();
    void errorText();
    void requestConstructor();
    void copyResponseToBuffer_data();
    void copyResponseToBuffer();
    void copyBufferToRequest_data();
    void copyBufferToRequest();
    void copiesWithoutBufferTouchNothing();
    void copiesRoundTrip();
    void responseByte();
    void protocolExtensionSeesUnreadableFrames();
};

// Must stay the first test: it needs the process's first MBAP frame.
void TestFrames::firstMbapFrameOfProcessCarriesIdOne()
{
    // 503 is 0x01F7: the nonzero high byte selects MBAP framing and the low byte 0xF7 (247) is the
    // unit identifier.
    TFakeClient client(503);
    QByteArray buffer(12, '\0');
    ModbusClientBase::TRequest request(buffer.data(), 12, 3, 0, 6, 1);
    // The identifier echoed in network byte order is not the one sent.
    client.SetPlan([](int, const QByteArray&, const QByteArray& good) {
        // The good answer begins with 01 00, identifier 1 with its low byte first. Swapped to 00
        // 01 it reads as 256 and no longer matches.
        QByteArray answer = good;
        answer[0] = 0x00;
        answer[1] = 0x01;
        return answer;
    });
    TOutcome outcome = RunOnce(client, request);
    QCOMPARE(outcome.exchanges.size(), 1);
    // The identifier goes out low byte first, unlike the other 16-bit fields. The length field 00
    // 06 counts the unit identifier, the function and the four bytes of start and count.
    QCOMPARE(outcome.exchanges[0].frame.toHex(' '), Hex("01 00 00 00 00 06 F7 03 00 00 00 06").toHex(' '));
    QCOMPARE(request.transactionId, uint16_t(1));
    QCOMPARE(outcome.code, uint32_t(29));

    client.SetPlan(nullptr);
    // A new client continues with identifier 2 instead of starting again at 1: the counter belongs
    // to the process, not to the client.
    TFakeClient second(503);
    outcome = RunOnce(second, request);
    QCOMPARE(outcome.exchanges.size(), 1);
    QCOMPARE(outcome.exchanges[0].frame.left(2).toHex(), QByteArray("0200"));
    QCOMPARE(outcome.code, uint32_t(0));
}

void TestFrames::crcCheckValues()
{
    const QByteArray digits("123456789");
    const auto* bytes = reinterpret_cast<const uint8_t*>(digits.constData());
    QCOMPARE(Crc16(bytes, 9, 0xFFFF), uint16_t(0x4B37));
    QCOMPARE(Crc32(bytes, 9, 0xFFFFFFFFu), uint32_t(0x0376E6E7));
    // Nothing to add: the initial value comes back.
    QCOMPARE(Crc16(bytes, 0, 0x1234), uint16_t(0x1234));
    // Getting the initial value back unchanged also shows that no final inversion is applied to
    // the result.
    QCOMPARE(Crc32(bytes, 0, 0x89ABCDEFu), uint32_t(0x89ABCDEFu));
}

void TestFrames::crcAgainstBitwiseReference_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<uint32_t>("init");
    QTest::newRow("one byte") << 1 << 0xFFFFFFFFu;
    QTest::newRow("255 bytes") << 255 << 0xFFFFFFFFu;
    QTest::newRow("2200 bytes") << 2200 << 0xFFFFFFFFu;
    // The 16-bit checksum takes only the low half of this value, 0x5678.
    QTest::newRow("other init") << 300 << 0x12345678u;
}

void TestFrames::crcAgainstBitwiseReference()
{
    QFETCH(int, length);
    QFETCH(uint32_t, init);
    // Seeding from the length gives each row the same bytes on every run, so a failure can be
    // repeated.
    QRandomGenerator random(uint32_t(length) * 7919u);
    QByteArray data(length, '\0');
    for (char& c : data)
        c = char(random.bounded(256));
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    // TestCrc16 and TestCrc32 are the references; the functions under test come first in each
    // comparison.
    QCOMPARE(Crc16(bytes, uint16_t(length), uint16_t(init)), TestCrc16(data, uint16_t(init)));
    QCOMPARE(Crc32(bytes, uint32_t(length), init), TestCrc32(data, init));
}

void TestFrames::frames_data()
{
    // The low byte is the device address. A high byte of 0 means RTU, anything else MBAP.
    QTest::addColumn<uint16_t>("addressAndMode");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("firstRegister");
    QTest::addColumn<int>("registers");
    QTest::addColumn<QByteArray>("image");       // the requester's buffer; empty: none
    QTest::addColumn<QByteArray>("expected");    // RTU without CRC, MBAP from its third byte
    QTest::addColumn<bool>("expectedHasCrc");

    // In the buffer this lies as D3 D2 D1 D0. The write rows expect D0 D1 D2 D3 on the wire, so
    // both the registers of a pair and the bytes within each register change places.
    const QByteArray d0d1d2d3 = LeUint32(0xD0D1D2D3u);
    // The only RTU row with its checksum written out. It pins the CRC value and its byte order
    // without relying on the WithCrc16 helper.
    QTest::newRow("read 6 holding at 0") << uint16_t(247) << 3 << 0 << 6 << QByteArray()
                                         << Hex("F7 03 00 00 00 06 D1 5E") << true;
    // 1006 is 0x03EE. The count 00 02 is followed by the byte count 04, two bytes for each
    // register.
    QTest::newRow("write 2 at 1006") << uint16_t(247) << 16 << 1006 << 2 << d0d1d2d3
                                     << Hex("F7 10 03 EE 00 02 04 D0 D1 D2 D3") << false;
    QTest::newRow("read 6 input at 100") << uint16_t(247) << 4 << 100 << 6 << QByteArray()
                                         << Hex("F7 04 00 64 00 06") << false;
    QTest::newRow("one discrete input at 40") << uint16_t(247) << 2 << 40 << 1 << QByteArray()
                                              << Hex("F7 02 00 28 00 01") << false;
    // Function 6 carries the value right after the register number, with neither count nor byte
    // count. A single register has no partner to change places with, so only its bytes are
    // swapped: 34 12 becomes 12 34.
    QTest::newRow("write single register") << uint16_t(247) << 6 << 5 << 1 << Hex("34 12")
                                           << Hex("F7 06 00 05 12 34") << false;
    QTest::newRow("other address") << uint16_t(1) << 3 << 0x1234 << 2 << QByteArray()
                                   << Hex("01 03 12 34 00 02") << false;
    // The length 0x0B is 11: unit 1, function 1, start 2, count 2, byte count 1 and data 4.
    QTest::newRow("mbap write 2 at 1006") << uint16_t(503) << 16 << 1006 << 2 << d0d1d2d3
                                          << Hex("00 00 00 0B F7 10 03 EE 00 02 04 D0 D1 D2 D3") << true;
    QTest::newRow("mbap read 6 at 0") << uint16_t(503) << 3 << 0 << 6 << QByteArray()
                                      << Hex("00 00 00 06 F7 03 00 00 00 06") << true;
    // 0x0105 splits into MBAP mode and unit 5, which shows that the unit comes from the low byte
    // and is not fixed at 247.
    QTest::newRow("mbap unit 5") << uint16_t(0x0105) << 4 << 18 << 22 << QByteArray()
                                 << Hex("00 00 00 06 05 04 00 12 00 16") << true;
}

void TestFrames::frames()
{
    QFETCH(uint16_t, addressAndMode);
    QFETCH(int, function);
    QFETCH(int, firstRegister);
    QFETCH(int, registers);
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, expected);
    QFETCH(bool, expectedHasCrc);

    TFakeClient client(addressAndMode);
    const bool mbap = (addressAndMode >> 8) != 0;
    // Rows without an image pass no buffer but still need a size: one input for function 2,
    // otherwise two bytes per register, so 12 for six registers.
    ModbusClientBase::TRequest request(image.isEmpty() ? nullptr : image.data(),
                                       image.isEmpty() ? (function == 2 ? 1 : 2 * registers) : int(image.size()),
                                       uint8_t(function), uint16_t(firstRegister), uint16_t(registers), 1);
    const TOutcome outcome = RunOnce(client, request);
    QCOMPARE(outcome.exchanges.size(), 1);
    const QByteArray frame = outcome.exchanges[0].frame;
    if (mbap) {
        // The identifier depends on how many MBAP frames earlier tests sent. It is therefore
        // checked against the recorded exchange, and the table's bytes start after it.
        const uint16_t id = outcome.exchanges[0].transactionId;
        QVERIFY(id != 0);
        QCOMPARE(uint8_t(frame.at(0)), uint8_t(id & 0xFF));
        QCOMPARE(uint8_t(frame.at(1)), uint8_t(id >> 8));
        QCOMPARE(frame.mid(2).toHex(' '), expected.toHex(' '));
    } else {
        // MBAP frames carry no CRC, so expectedHasCrc matters only in this branch.
        QCOMPARE(frame.toHex(' '), (expectedHasCrc ? expected : WithCrc16(expected)).toHex(' '));
    }
    // No plan is set, so the device gives its good answer. Reads succeed here although the request
    // has no buffer to fill.
    QCOMPARE(outcome.code, uint32_t(0));
}

void TestFrames::answerCheck_data()
{
    QTest::addColumn<bool>("mbap");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("registers");
    QTest::addColumn<QByteArray>("answer");   // unit identifier and PDU, or the whole answer when Raw
    QTest::addColumn<int>("wrap");
    QTest::addColumn<uint32_t>("code");
    QTest::addColumn<QByteArray>("rxData");
    QTest::addColumn<QByteArray>("image");    // the buffer afterwards; empty: untouched

    // Rows that leave out rx and image expect no received data and an untouched buffer. That holds
    // for each failing row and for the acknowledged writes.
    auto row = [](const char* name, bool mbap, int function, int registers, const char* answer, TWrap wrap,
                  uint32_t code, const char* rx = "", const char* image = "") {
        QTest::newRow(name) << mbap << function << registers << Hex(answer) << int(wrap) << code << Hex(rx)
                            << Hex(image);
    };
    // The received data is only what follows the byte count. Registers 0x1122 and 0x3344 land in
    // the buffer as 44 33 22 11.
    row("rtu read", false, 3, 2, "F7 03 04 11 22 33 44", Proper, 0, "11 22 33 44", "44 33 22 11");
    row("rtu input read", false, 4, 2, "F7 04 04 11 22 33 44", Proper, 0, "11 22 33 44", "44 33 22 11");
    // An exception answer sets the top bit of the function, 0x03 to 0x83, and its next byte
    // becomes the result code unchanged.
    row("rtu exception 2", false, 3, 6, "F7 83 02", Proper, 2);
    row("rtu exception 20", false, 3, 6, "F7 83 14", Proper, 20);
    // Passing on exception code 0 would report success, so it has to become 32.
    row("rtu exception with code 0", false, 3, 6, "F7 83 00", Proper, 32);
    // The checksum is judged before the content: a damaged frame gives 26 and its exception code 2
    // is not believed.
    row("rtu exception bad crc", false, 3, 6, "F7 83 02", BadCrc, 26);
    row("rtu exception from address 1", false, 3, 6, "01 83 02", Proper, 27);
    row("rtu other function", false, 3, 2, "F7 04 04 11 22 33 44", Proper, 28);
    // The byte count matches the request but the data is two bytes short. The next row is
    // consistent in itself, yet brings 10 bytes where six registers need 12. Both are content
    // errors.
    row("rtu count says 12, carries 10", false, 3, 6, "F7 03 0C 01 02 03 04 05 06 07 08 09 0A", Proper, 32);
    row("rtu 10 bytes for 6 registers", false, 3, 6, "F7 03 0A 01 02 03 04 05 06 07 08 09 0A", Proper, 32);
    // Raw sends these bytes without adding a CRC. Too few bytes give 26, while no bytes at all
    // give 23.
    row("rtu four bytes", false, 3, 6, "F7 03 00 00", Raw, 26);
    row("rtu nothing", false, 3, 6, "", Raw, 23);
    // A write is confirmed only by an acknowledgement of full length that
    // echoes the frame's first register and count (register and value for a
    // single register).
    row("rtu write acknowledged", false, 16, 2, "F7 10 00 00 00 02", Proper, 0);
    row("rtu write ack of another range", false, 16, 2, "F7 10 12 34 00 09", Proper, 32);
    row("rtu write ack, other start", false, 16, 2, "F7 10 00 01 00 02", Proper, 32);
    row("rtu write ack, other count", false, 16, 2, "F7 10 00 00 00 01", Proper, 32);
    // An acknowledgement that is too short counts as an unreadable frame, 26. One that is too long
    // is readable but wrong, 32.
    row("rtu write ack of 3 bytes", false, 16, 2, "F7 10 CF", Proper, 26);
    row("rtu write ack of 5 bytes", false, 16, 2, "F7 10 00 00 00", Proper, 26);
    row("rtu write ack with a byte more", false, 16, 2, "F7 10 00 00 00 02 00", Proper, 32);
    // The test fills its buffer with 0xAA, so the value written, and the one to be echoed, is AA
    // AA.
    row("rtu single write acknowledged", false, 6, 1, "F7 06 00 00 AA AA", Proper, 0);
    row("rtu single write ack, other value", false, 6, 1, "F7 06 00 00 AA AB", Proper, 32);
    row("rtu single write ack, other register", false, 6, 1, "F7 06 00 01 AA AA", Proper, 32);
    row("rtu single write ack of 4 bytes", false, 6, 1, "F7 06 00 00", Proper, 26);
    row("rtu single write exception", false, 6, 1, "F7 86 02", Proper, 2);
    row("rtu write exception", false, 16, 2, "F7 90 03", Proper, 3);
    // An input's state arrives only in rxData; this request has no buffer.
    row("rtu discrete input", false, 2, 1, "F7 02 01 01", Proper, 0, "01");
    // The frame is well formed and echoes the function that was asked for, but function 5 is
    // refused with 28 all the same.
    row("rtu function not framed", false, 5, 1, "F7 05 00 00 FF 00", Proper, 28);
    row("mbap read", true, 3, 2, "F7 03 04 11 22 33 44", Proper, 0, "11 22 33 44", "44 33 22 11");
    // Over MBAP neither another function nor another unit identifier is refused, while RTU reports
    // 28 and 27 for the same answers.
    row("mbap function 4 for 3", true, 3, 2, "F7 04 04 11 22 33 44", Proper, 0, "11 22 33 44", "44 33 22 11");
    row("mbap other unit", true, 3, 2, "01 03 04 11 22 33 44", Proper, 0, "11 22 33 44", "44 33 22 11");
    // Six header bytes and these two make eight, too short to be an answer.
    row("mbap eight bytes", true, 3, 2, "F7 03", Proper, 26);
    row("mbap other identifier", true, 3, 2, "F7 03 04 11 22 33 44", WrongId, 29);
    row("mbap protocol 1", true, 3, 2, "F7 03 04 11 22 33 44", WrongProtocol, 30);
    row("mbap length field", true, 3, 2, "F7 03 04 11 22 33 44", WrongLength, 31);
    row("mbap exception 2", true, 3, 2, "F7 83 02", Proper, 2);
    row("mbap exception with code 0", true, 3, 2, "F7 83 00", Proper, 32);
    row("mbap 2 bytes for 2 registers", true, 3, 2, "F7 03 02 11 22", Proper, 32);
    row("mbap write", true, 16, 2, "F7 10 00 00 00 02", Proper, 0);
    row("mbap write ack from other unit", true, 16, 2, "01 10 00 00 00 02", Proper, 0);
    row("mbap write ack of another range", true, 16, 2, "F7 10 03 EE 00 02", Proper, 32);
    row("mbap write ack, other count", true, 16, 2, "F7 10 00 00 00 03", Proper, 32);
    row("mbap write ack of 3 bytes", true, 16, 2, "F7 10 5A", Proper, 26);
    row("mbap write ack with two bytes more", true, 16, 2, "F7 10 00 00 00 02 00 00", Proper, 32);
    row("mbap single write acknowledged", true, 6, 1, "F7 06 00 00 AA AA", Proper, 0);
    row("mbap single write ack, other value", true, 6, 1, "F7 06 00 00 00 00", Proper, 32);
}

void TestFrames::answerCheck()
{
    QFETCH(bool, mbap);
    QFETCH(int, function);
    QFETCH(int, registers);
    QFETCH(QByteArray, answer);
    QFETCH(int, wrap);
    QFETCH(uint32_t, code);
    QFETCH(QByteArray, rxData);
    QFETCH(QByteArray, image);

    TFakeClient client(mbap ? 503 : 247);
    // The values are captured by copy, so the plan does not depend on this function's variables
    // when the device calls it.
    client.SetPlan([answer, wrap, mbap](int, const QByteArray& frame, const QByteArray&) {
        if (wrap == Raw)
            return answer;
        // The sent frame is passed in because an MBAP answer has to echo that frame's identifier
        // to be accepted.
        QByteArray whole = WrapAnswer(frame, mbap, answer);
        switch (wrap) {
        case BadCrc:
            // Flipping one bit of the last CRC byte is sure to break the checksum and leaves the
            // content as it was.
            whole[whole.size() - 1] = char(whole.at(whole.size() - 1) ^ 0x01);
            break;
        case WrongId:
            // Byte 0 is the low half of the identifier. Adding one always changes it, even when
            // 0xFF wraps to 0.
            whole[0] = char(whole.at(0) + 1);
            break;
        case WrongProtocol:
            // Bytes 2 and 3 hold the protocol, which is 0 in a valid frame, and bytes 4 and 5 the
            // length.
            whole[3] = 0x01;
            break;
        case WrongLength:
            whole[5] = char(whole.at(5) + 1);
            break;
        default:
            break;
        }
        return whole;
    });
    // The fill pattern makes any stray write visible. For write requests it is also the data being
    // sent.
    const QByteArray untouched(function == 2 ? 0 : 2 * registers, char(0xAA));
    QByteArray buffer = untouched;
    // The non-const data() gives buffer its own memory, apart from untouched, so what the client
    // writes through this pointer does not change the reference copy.
    ModbusClientBase::TRequest request(buffer.isEmpty() ? nullptr : buffer.data(),
                                       function == 2 ? 1 : int(buffer.size()), uint8_t(function), 0,
                                       uint16_t(registers), 1);
    // What an earlier request left behind must not survive into this one.
    request.rxData = "stale";
    const TOutcome outcome = RunOnce(client, request);
    QCOMPARE(outcome.exchanges.size(), 1);
    QCOMPARE(outcome.code, code);
    QCOMPARE(request.rxData.toHex(' '), rxData.toHex(' '));
    // Writing must not alter its source. Function 6 takes the other branch, where its empty image
    // demands the same.
    if (function == 16)
        QCOMPARE(buffer, untouched);
    else
        QCOMPARE(buffer.toHex(' '), (image.isEmpty() ? untouched : image).toHex(' '));
}

void TestFrames::errorText_data()
{
    QTest::addColumn<uint32_t>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << uint32_t(0) << QStringLiteral("Успешно");
    QTest::newRow("2") << uint32_t(2) << QStringLiteral("Неверный адрес данных");
    // Codes without a text of their own share one general text. Besides 7, the rows probe 12, 19
    // and 41, next to known codes, and the largest value, which would turn into -1 in a signed
    // int.
    QTest::newRow("7") << uint32_t(7) << QStringLiteral("Ошибка");
    QTest::newRow("11") << uint32_t(11) << QStringLiteral("Шлюз: устройство не отвечает");
    QTest::newRow("12") << uint32_t(12) << QStringLiteral("Ошибка");
    QTest::newRow("19") << uint32_t(19) << QStringLiteral("Ошибка");
    QTest::newRow("20") << uint32_t(20) << QStringLiteral("Ошибка TCP/IP-сокета");
    QTest::newRow("21") << uint32_t(21) << QStringLiteral("Ошибка (TCP/IP-сокет): нет ответа");
    QTest::newRow("23") << uint32_t(23) << QStringLiteral("Таймаут подключения");
    QTest::newRow("26") << uint32_t(26) << QStringLiteral("Ошибка Modbus: Ошибка приема кадра");
    QTest::newRow("32") << uint32_t(32) << QStringLiteral("Ошибка Modbus: Неверное содержимое ответа");
    QTest::newRow("40") << uint32_t(40) << QStringLiteral("Ошибка чтения NTAG: Ошибка чтения UID");
    QTest::newRow("41") << uint32_t(41) << QStringLiteral("Ошибка");
    QTest::newRow("largest") << uint32_t(4294967295u) << QStringLiteral("Ошибка");
}

void TestFrames::errorText()
{
    QFETCH(uint32_t, code);
    QFETCH(QString, text);
    QCOMPARE(ModbusClientBase::ErrorText(code), text);
}

void TestFrames::requestConstructor()
{
    char buffer[12];
    QObject receiver;
    // The packet size is 0 here, so the size of an exchange comes from the register count: 6
    // registers of 2 bytes make 12. The leading 1 in the slot text is what the SLOT() macro puts
    // in front of a signature.
    ModbusClientBase::TRequest full(buffer, 12, 4, 80, 6, 3, 11, 22, 0, &receiver, "1slot()");
    QCOMPARE(full.data, static_cast<void*>(buffer));
    QCOMPARE(full.size, 12);
    QCOMPARE(full.function, uint8_t(4));
    QCOMPARE(full.startRegister, uint16_t(80));
    QCOMPARE(full.attempts, 3);
    QCOMPARE(full.user1, uint64_t(11));
    QCOMPARE(full.user2, uint64_t(22));
    QCOMPARE(full.bytesPerRequest, uint32_t(12));
    QCOMPARE(full.extReceiver, &receiver);
    QVERIFY(full.txData.isEmpty() && full.rxData.isEmpty());

    // No register count: one exchange for the whole buffer.
    ModbusClientBase::TRequest whole(buffer, 8, 3, 0, 0, 1);
    QCOMPARE(whole.bytesPerRequest, uint32_t(8));
    // No size: the packet size stands in.
    ModbusClientBase::TRequest packet(nullptr, 0, 3, 0, 0, 1, 0, 0, 6);
    QCOMPARE(packet.size, 6);
    QCOMPARE(packet.bytesPerRequest, uint32_t(6));
    // Discrete input without a buffer: one input, two bytes per exchange.
    ModbusClientBase::TRequest input(nullptr, 1, 2, 40, 1, 1);
    QCOMPARE(input.size, 1);
    QCOMPARE(input.bytesPerRequest, uint32_t(2));
}

void TestFrames::copyResponseToBuffer_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("rx");
    QTest::addColumn<QByteArray>("expected");

    // Registers R0..R5 on the wire land as R1 R0 R3 R2 R5 R4, each little-endian.
    QTest::newRow("six registers") << 12 << 0 << 12 << Hex("A0B0 A1B1 A2B2 A3B3 A4B4 A5B5")
                                   << Hex("B1A1 B0A0 B3A3 B2A2 B5A5 B4A4");
    QTest::newRow("chunk at offset 8") << 16 << 8 << 4 << Hex("11 22 33 44")
                                       << Hex("AAAAAAAA AAAAAAAA 44332211 AAAAAAAA");
    // The answer brings 4 bytes where 8 were announced, and nothing is copied, not even the part
    // that is there.
    QTest::newRow("length differs from answer") << 12 << 0 << 8 << Hex("11 22 33 44")
                                                << Hex("AAAAAAAA AAAAAAAA AAAAAAAA");
    QTest::newRow("past the end") << 8 << 8 << 4 << Hex("11 22 33 44") << Hex("AAAAAAAA AAAAAAAA");
    // Registers change places in pairs. The third has no partner, so it stays where it is and only
    // its bytes are swapped.
    QTest::newRow("lone last register") << 6 << 0 << 6 << Hex("A0B0 A1B1 A2B2") << Hex("B1A1 B0A0 B2A2");
    // Pairs are counted from the start of the chunk, not of the buffer, so the result equals the
    // previous row moved by 6 bytes.
    QTest::newRow("offset not a multiple of 4") << 12 << 6 << 6 << Hex("A0B0 A1B1 A2B2")
                                                << Hex("AAAA AAAA AAAA B1A1 B0A0 B2A2");
}

void TestFrames::copyResponseToBuffer()
{
    QFETCH(int, size);
    QFETCH(int, offset);
    QFETCH(int, length);
    QFETCH(QByteArray, rx);
    QFETCH(QByteArray, expected);
    QByteArray buffer(size, char(0xAA));
    ModbusClientBase::TRequest request(buffer.data(), size, 3, 0, 0, 1);
    // Filling rxData by hand tests the copy alone, with no frame or worker involved.
    request.rxData = rx;
    request.CopyResponseToBuffer(uint32_t(offset), uint32_t(length));
    QCOMPARE(buffer.toHex(' '), expected.toHex(' '));
}

void TestFrames::copyBufferToRequest_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("two groups") << Hex("B1A1 B0A0 B3A3 B2A2") << 0 << 8 << Hex("A0B0 A1B1 A2B2 A3B3");
    QTest::newRow("second group") << Hex("B1A1 B0A0 B3A3 B2A2") << 4 << 4 << Hex("A2B2 A3B3");
    // Offset 4 plus length 8 ends at 12, beyond the 8-byte buffer. The result is the full length
    // in zeros, not the four bytes that exist followed by padding.
    QTest::newRow("past the end") << Hex("B1A1 B0A0 B3A3 B2A2") << 4 << 8 << Hex("0000 0000 0000 0000");
    QTest::newRow("lone register") << Hex("3412") << 0 << 2 << Hex("1234");
}

void TestFrames::copyBufferToRequest()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, offset);
    QFETCH(int, length);
    QFETCH(QByteArray, expected);
    ModbusClientBase::TRequest request(buffer.data(), int(buffer.size()), 16, 0, 0, 1);
    // The copy has to replace earlier contents; appending to them would send old bytes along.
    request.txData = "left over from before";
    request.CopyBufferToRequest(uint32_t(offset), uint32_t(length));
    QCOMPARE(request.txData.toHex(' '), expected.toHex(' '));
}

void TestFrames::copiesWithoutBufferTouchNothing()
{
    ModbusClientBase::TRequest request(nullptr, 8, 3, 0, 4, 1);
    request.rxData = Hex("11 22 33 44 55 66 77 88");
    request.CopyResponseToBuffer(0, 8);   // must not crash
    request.CopyBufferToRequest(0, 8);
    // The request still gets its full length, filled with zeros, so its size does not depend on a
    // buffer being present.
    QCOMPARE(request.txData, QByteArray(8, '\0'));
}

void TestFrames::copiesRoundTrip()
{
    QRandomGenerator random(42);
    // 224 bytes are 112 registers, or 56 full pairs, so no lone register occurs here.
    QByteArray source(224, '\0');
    for (char& c : source)
        c = char(random.bounded(256));
    ModbusClientBase::TRequest out(source.data(), int(source.size()), 16, 0, 0, 1);
    out.CopyBufferToRequest(0, 224);
    // The wire image is what the register helper says the buffer travels as.
    const QVector<uint16_t> registers = ImageToRegisters(source);
    // Checking the wire bytes separately matters: two copies that both failed to swap would still
    // pass the round trip below.
    for (int i = 0; i < registers.size(); ++i)
        QCOMPARE(Be16(out.txData, 2 * i), registers[i]);

    QByteArray target(224, '\0');
    ModbusClientBase::TRequest in(target.data(), int(target.size()), 3, 0, 0, 1);
    in.rxData = out.txData;
    in.CopyResponseToBuffer(0, 224);
    QCOMPARE(target, source);
}

void TestFrames::responseByte()
{
    ModbusClientBase::TRequest request(nullptr, 1, 2, 40, 1, 1);
    // With no data there is no length to wrap an index by, so the result is 0.
    QCOMPARE(request.ResponseByte(0), uint8_t(0));
    request.rxData = Hex("0A 0B 0C");
    QCOMPARE(request.ResponseByte(0), uint8_t(0x0A));
    QCOMPARE(request.ResponseByte(2), uint8_t(0x0C));
    // An index past the end wraps around: 4 modulo 3 bytes is 1, which gives 0x0B.
    QCOMPARE(request.ResponseByte(4), uint8_t(0x0B));
}

void TestFrames::protocolExtensionSeesUnreadableFrames()
{
    TFakeClient client;
    TExtensionReceiver extension;
    extension.replacement = 77;
    QByteArray buffer(4, '\0');
    ModbusClientBase::TRequest hooked(buffer.data(), 4, 3, 0, 2, 1, 0, 0, 0, &extension,
                                      SLOT(OnExtension(uint32_t&,QByteArray&)));
    const QByteArray garbled = Hex("F7 03 04 11 22 33 44 00 00");
    // The index keeps counting across the runs on this client. Each request has one attempt, so
    // the second run gets the good answer and the others the garbled one.
    client.SetPlan([garbled](int index, const QByteArray&, const QByteArray& good) {
        return index == 1 ? good : garbled;
    });
    TOutcome outcome = RunOnce(client, hooked);
    QCOMPARE(outcome.code, uint32_t(77));
    QCOMPARE(extension.calls, 1);
    QCOMPARE(extension.seenCode, uint32_t(26));
    // The receiver gets the whole frame as it came in, address and trailing bytes included, not
    // just the register data.
    QCOMPARE(extension.seen, garbled);

    // A good answer does not reach the receiver.
    outcome = RunOnce(client, hooked);
    QCOMPARE(outcome.code, uint32_t(0));
    QCOMPARE(extension.calls, 1);

    // Nor does another request's unreadable answer, with or without a
    // receiver of its own: the connection lasted one check.
    ModbusClientBase::TRequest plain(buffer.data(), 4, 3, 0, 2, 1);
    outcome = RunOnce(client, plain);
    QCOMPARE(outcome.code, uint32_t(26));
    QCOMPARE(extension.calls, 1);
    TExtensionReceiver other;
    other.replacement = 55;
    ModbusClientBase::TRequest otherHooked(buffer.data(), 4, 3, 0, 2, 1, 0, 0, 0, &other,
                                           SLOT(OnExtension(uint32_t&,QByteArray&)));
    // With two receivers in play, only the one named by the failing request is called, and its
    // code 55 becomes the result.
    outcome = RunOnce(client, otherHooked);
    QCOMPARE(outcome.code, uint32_t(55));
    QCOMPARE(other.calls, 1);
    QCOMPARE(extension.calls, 1);

    // A receiver that lets an unreadable read answer pass cannot make it count
    // as data received: nothing of it landed in the buffer.
    extension.replacement = 0;
    const QByteArray before = buffer;
    // The receiver is called again and returns 0, but a read that brought no data must not end as
    // success, so the result is 32.
    outcome = RunOnce(client, hooked);
    QCOMPARE(extension.calls, 2);
    QCOMPARE(outcome.code, uint32_t(32));
    QCOMPARE(buffer, before);
}

// Creates a QCoreApplication without any GUI, which gives RunOnce the event processing it needs.
QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"

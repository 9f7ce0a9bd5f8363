/*
 * Exercises the view of a logger family, from the decoding of its device type word up to opening,
 * polling, editing, saving and tearing down the widgets. The free helpers build the memory images
 * and Modbus frames by hand from byte offsets, so the expected bytes do not come from the block
 * structs under test. In the rig tests, TRig loads those images into a simulated logger, starts a
 * link and opens the view; a test then drives the widgets and compares tree texts, logged frames
 * and the simulator's registers with what the helpers predict. Start must come before Open, and
 * faults or replaced images must be set before the poll or click they are meant to affect. The
 * remaining tests call the type, factory value and clock functions directly, or run the
 * measurement page on a TEagerClient.
 */
#include <QtTest/QtTest>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

#include <cstring>
#include <memory>
#include <type_traits>

#include "families/VeskRig.h"
#include "families/qiv/QivDeviceType.h"
#include "families/qiv/QivFactoryValues.h"
#include "families/qiv/TMainWidget.h"
#include "families/qiv/TMeasWidget.h"
#include "families/qiv/TQivMeasTree.h"
#include "families/qiv/TSettingsWidget.h"
#include "settings/TSystemDefaults.h"
#include "support/DefaultsInUse.h"
#include "support/EagerClient.h"
#include "support/FocusedEditor.h"
#include "support/MessageBoxAnswerer.h"
#include "support/RunRequest.h"

using veskrig::RtuForm;
using veskrig::RtuForms;
using veskrig::TLink;

// The link kind travels through QtTest's data tables, and both addColumn<TLink> and QFETCH need
// the type known to QVariant.
Q_DECLARE_METATYPE(veskrig::TLink)

namespace {

// ---- Fixtures, written as the logger's memory images --------------------

QByteArray LeFloat(float value)
{
    // Copying the representation gives the float's exact bits without breaking aliasing rules:
    // 24.0f becomes 0x41C00000, stored as the bytes 00 00 C0 41.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return LeUint32(bits);
}

// Gives a text field of exactly `width` bytes. Longer text is cut, and text that fills the width
// leaves no terminating zero, so Field("abc", 5) is "abc" plus two zeros while Field("abcdef", 5)
// is "abcde".
QByteArray Field(const QByteArray& text, int width)
{
    QByteArray field = text.left(width);
    field.append(width - field.size(), '\0');
    return field;
}

// Overwrites bytes in place. The target range must lie inside the image, since QByteArray::replace
// would otherwise change its length, and the tests derive register counts from that length.
void Put(QByteArray& image, int offset, const QByteArray& bytes)
{
    image.replace(offset, bytes.size(), bytes);
}

// The tests' own variant list, kept apart from TQiv::TQivVariant so that a layout is predicted
// without asking the code under test.
enum class TVariant { None, Rs, Lte, Wifi };

// Where a variant's records lie: the CO2 model moves everything after the
// alarm channels 16 bytes on.
struct TLayout
{
    // The variant and the CO2 flag together settle every offset below; the other bits of the type
    // word do not move a record.
    TVariant variant;
    bool co2;

    int Shift() const { return co2 ? 16 : 0; }
    // Total size in bytes, including the four bytes of the CRC trailer. The plain block is 152 + 2
    // * 16 + 4 = 188. RS-485 adds five words, giving 208. The networked blocks reach 800 and then
    // add 28 reserved bytes or 64 bytes of Wi-Fi fields, plus the trailer: 832 and 868.
    int Size() const
    {
        switch (variant) {
        case TVariant::None:
            return 188 + Shift();
        case TVariant::Rs:
            return 208 + Shift();
        case TVariant::Lte:
            return 832 + Shift();
        case TVariant::Wifi:
            return 868 + Shift();
        }
        // Reached only by a value outside the enumerators; the switch has no default, so a
        // compiler can still warn about a new variant that lacks a size.
        return 0;
    }
    bool Networked() const { return variant == TVariant::Lte || variant == TVariant::Wifi; }
    // The RTU record and the publish record start at the same offset because a block carries one
    // or the other, right after the alarm channels. Callers check the variant before using either.
    int Mbrtu() const { return 184 + Shift(); }
    int Publish() const { return 184 + Shift(); }
    // Each networked offset is the previous one plus the size of the record before it: publishing
    // takes 128 + 128 + 4 = 260 bytes, so the broker record starts at 184 + 260 = 444. The broker
    // record takes 304, which puts time synchronisation at 748, and its 44 bytes put the ping
    // record at 792.
    int Broker() const { return 444 + Shift(); }
    int Ntp() const { return 748 + Shift(); }
    int Ping() const { return 792 + Shift(); }
    int Tail() const { return 800 + Shift(); } // reserved bytes (LTE) or Wi-Fi record
};

// Predicts the block layout from the device type word, independently of TQiv::QivVariant. The
// radio and RS-485 bits count only when the top six bits match 0x0400, so 0x0C0D yields no variant
// although its low bits are set.
TLayout LayoutOf(uint16_t type)
{
    // The mask leaves out bit 0x0200, so 0x0500 and 0x0700 both count as CO2 models, while 0x0D00
    // does not because bit 0x0800 is compared too.
    const bool co2 = (type & 0xFD00) == 0x0500;
    if ((type & 0xFC00) != 0x0400)
        return {TVariant::None, co2};
    // The order of these tests is the precedence: 0x040C has both radio bits and is LTE, and
    // 0x0505 has the Wi-Fi and RS-485 bits and is Wi-Fi.
    if (type & 0x0008)
        return {TVariant::Lte, co2};
    if (type & 0x0004)
        return {TVariant::Wifi, co2};
    if (type & 0x0001)
        return {TVariant::Rs, co2};
    return {TVariant::None, co2};
}

// The broker host field of the sample block.
const QByteArray kSampleHost = Field("broker.example", 32);

// A valid block unlike the factory one, with the bytes no view shows filled
// with a pattern, so that a save that loses them shows.
QByteArray SampleBlock(const TLayout& layout)
{
    // Starting from zeros gives the padding and the trailer a known value before the records go
    // in.
    QByteArray image(layout.Size(), '\0');
    Put(image, 0, Field("Logger-7", 64));
    Put(image, 64, Field("Cold room", 64));
    // SettingsShown looks for this 15 to tell that the block has reached the tree. It also differs
    // from the factory period of 1, so the tests can see a reset happen.
    Put(image, 128, LeUint32(15));           // record period
    Put(image, 132, LeUint32(0));            // sound alarm off
    Put(image, 136, LeUint32(0x11223344));   // reserved1
    Put(image, 140, LeUint32(1));            // external sensor
    Put(image, 144, LeUint32(0x55667788));   // reserved2
    Put(image, 148, LeUint32(1));            // calibration on
    // The third channel of a CO2 model fills bytes 184 to 199, which is exactly the 16 bytes by
    // which Shift moves the later records.
    const int channels = layout.co2 ? 3 : 2;
    for (int i = 0; i < channels; ++i) {
        const int at = 152 + 16 * i;
        // The thresholds differ from channel to channel, so a mix-up shows: channel 0 gets 10.5
        // and 2.5 at offset 152, channel 1 gets 11.5 and 3.5 at 168, and the CO2 channel 12.5 and
        // 4.5 at 184.
        Put(image, at, LeFloat(10.5f + float(i)) + LeFloat(2.5f + float(i)) + LeUint32(5) + LeUint32(7));
    }
    if (layout.variant == TVariant::Rs)
        Put(image, layout.Mbrtu(), LeUint32(17) + LeUint32(5) + LeUint32(2) + LeUint32(3) + LeUint32(4));
    if (layout.Networked()) {
        Put(image, layout.Publish(), Field("site/7", 128) + Field("{t}", 128) + LeUint32(12));
        // The flag word comes first, so the host field starts 4 bytes into the record and the port
        // 4 + 32 = 36 bytes in. Tests that patch the host or the port rely on these two distances.
        Put(image, layout.Broker(), LeUint32(0x09) + kSampleHost + LeUint32(8883)
                                        + Field("logger-7", 64) + Field("user7", 64) + Field("secret7", 64)
                                        + LeUint32(10) + LeUint32(120) + Field("Object 7", 64));
        // The synchronisation period is the last word, 32 + 4 + 4 = 40 bytes into the record.
        Put(image, layout.Ntp(), Field("time.example", 32) + LeUint32(3) + LeUint32(0) + LeUint32(30));
        Put(image, layout.Ping(), LeUint32(0x0100000A) + LeUint32(9)); // 10.0.0.1
        // Both tails run up to the trailer. The LTE one is filled with a non-zero pattern because
        // a zero filler would look the same as bytes that had been lost.
        if (layout.variant == TVariant::Lte)
            Put(image, layout.Tail(), QByteArray(28, '\xAB'));
        else
            Put(image, layout.Tail(), Field("plant-net", 32) + Field("wifi-pass", 32));
    }
    // The trailer covers the bytes before it, so it goes in last. A test that patches the image
    // afterwards has to store it again, as editedSettingsAreSaved does.
    StoreCrc32Trailer(image);
    return image;
}

// The broker host field "reset" leaves: the configured cloud broker host,
// or while none is configured the field the instrument holds.
QByteArray FactoryHost(const QByteArray& heldField)
{
    // The result depends on the defaults in force at the time of the call, so a test that swaps
    // the defaults must do so before it builds its expectation. The held field is returned whole,
    // including bytes after the text's terminator.
    const QByteArray& configured = TSystemDefaults::Instance().BrokerHostBytes();
    return configured.isEmpty() ? heldField : Field(configured, 32);
}

// The factory block of a variant, trailer zero, as "reset" leaves it on an
// instrument whose broker host field is `heldHost`.
QByteArray FactoryBlock(const TLayout& layout, const QByteArray& heldHost = kSampleHost)
{
    // What is not written below stays zero and is expected to be zero: both names, the second
    // publish text and its period, the last broker text, and the LTE or Wi-Fi tail.
    QByteArray image(layout.Size(), '\0');
    // These six words fill offsets 128 to 151, so a reset also sets the two words SampleBlock
    // marks as reserved: 2 at offset 136 and 0 at 144.
    Put(image, 128, LeUint32(1) + LeUint32(1) + LeUint32(2) + LeUint32(2) + LeUint32(0) + LeUint32(2));
    // The upper threshold comes first; resetThenCloseSavesFactoryBlock reads this 24 back from the
    // tree.
    Put(image, 152, LeFloat(24.0f) + LeFloat(18.0f) + LeUint32(0) + LeUint32(0));
    Put(image, 168, LeFloat(60.0f) + LeFloat(30.0f) + LeUint32(0) + LeUint32(0));
    if (layout.co2)
        Put(image, 184, LeFloat(8000.0f) + LeFloat(1500.0f) + LeUint32(0) + LeUint32(0));
    // The first word is the Modbus address, here 247, where the sample block holds 17.
    if (layout.variant == TVariant::Rs)
        Put(image, layout.Mbrtu(), LeUint32(247) + LeUint32(7) + LeUint32(0) + LeUint32(0) + LeUint32(1));
    if (layout.Networked()) {
        const TSystemDefaults& defaults = TSystemDefaults::Instance();
        Put(image, layout.Publish(), Field("data/username", 128));
        // The words end after the two numbers that follow the password. The final 64-byte text of
        // the record is left at zero.
        Put(image, layout.Broker(), LeUint32(0x09) + FactoryHost(heldHost) + LeUint32(1883)
                                        + Field("client", 64) + Field("username", 64)
                                        + Field(defaults.MqttPasswordBytes(), 64) + LeUint32(1) + LeUint32(15));
        Put(image, layout.Ntp(), Field(defaults.NtpServerBytes(), 32) + LeUint32(7) + LeUint32(0) + LeUint32(60));
        // Written as raw bytes; all four are equal, so byte order plays no part.
        Put(image, layout.Ping(), QByteArray::fromHex("08080808") + LeUint32(5));
    }
    return image;
}

// The defaults are picked for what the tree makes of them: 21.54 appears as " 21.5", and 812.9 as
// "812", cut rather than rounded.
struct TReadings
{
    float temperature = 21.54f;
    float humidity = 40.0f;
    float co2 = 812.9f;
};

// The image is 104 bytes, the 52 registers that kReadMeas asks for. The three readings take the
// first 12 bytes, and the rest carries a filler pattern so that a reading taken from a wrong
// offset does not come out as a plausible zero.
QByteArray MeasImage(const TReadings& readings)
{
    QByteArray image(104, '\x5A');
    Put(image, 0, LeFloat(readings.temperature) + LeFloat(readings.humidity) + LeFloat(readings.co2));
    return image;
}

// Sixteen bytes, the eight registers of kReadState. With b at 1, bit 0x10000 of `a` makes
// temperature and humidity valid and bit 1 makes CO2 valid, so 0x10001 means that all three may be
// shown. The outer words are all ones, so reading a neighbour by mistake would make every channel
// look valid.
QByteArray StateImage(uint32_t a, uint32_t b)
{
    return LeUint32(0xFFFFFFFFu) + LeUint32(a) + LeUint32(b) + LeUint32(0xFFFFFFFFu);
}

// Link state: modem started, connected, every stage succeeded, no codes.
constexpr uint32_t kOnline = (511u << 2) | (2u << 11) | (127u << 17);

// Four words and a 40-byte text area make 56 bytes, the 28 registers of kReadLink. The text area
// starts with the MAC address that the modem group displays.
QByteArray LinkImage(uint32_t status, const QByteArray& texts = QByteArray("A4:CF:12:34:56:78"))
{
    return LeUint32(1) + LeUint32(status) + LeUint32(0) + LeUint32(0) + Field(texts, 40);
}

// ---- Frames -------------------------------------------------------------

QByteArray RtuFrame(const QByteArray& pdu)
{
    // The unit address 0xF7 is 247. The CRC covers the address and the PDU and goes out low byte
    // first, unlike the register fields, as Modbus RTU prescribes.
    QByteArray adu = QByteArray(1, char(0xF7)) + pdu;
    const uint16_t crc = TestCrc16(adu);
    adu.append(char(crc & 0xFF));
    adu.append(char(crc >> 8));
    return adu;
}

// Register and count go high byte first. ReadFrame(4, 80, 8) gives F7 04 00 50 00 08, followed by
// the two CRC bytes.
QByteArray ReadFrame(int function, int reg, int count)
{
    QByteArray pdu;
    pdu.append(char(function));
    pdu.append(char(reg >> 8));
    pdu.append(char(reg & 0xFF));
    pdu.append(char(count >> 8));
    pdu.append(char(count & 0xFF));
    return RtuFrame(pdu);
}

// These three frames are one polling cycle in sending order: channel state, readings, link state.
// The counts match the sizes of StateImage, MeasImage and LinkImage at two bytes a register.
const QByteArray kReadState = ReadFrame(4, 80, 8);
const QByteArray kReadMeas = ReadFrame(4, 0, 52);
const QByteArray kReadLink = ReadFrame(3, 1900, 28);

// ---- Tree lookups -------------------------------------------------------

QStringList Titles(QTreeWidget* tree)
{
    // The titles keep their display order, so a comparison with an expected list also checks the
    // order of the groups.
    QStringList titles;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        titles.append(tree->topLevelItem(i)->text(0));
    return titles;
}

// Returns null when no group has the title. Several callers use the result at once, so they must
// ask only for groups the device type is known to have.
QTreeWidgetItem* Group(QTreeWidget* tree, const QString& title)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == title)
            return tree->topLevelItem(i);
    return nullptr;
}

// Searches depth first in display order and returns null for a null item or when nothing matches.
// A child is compared before its own children, so a parent row wins over a nested row with the
// same label.
QTreeWidgetItem* Below(QTreeWidgetItem* item, const QString& label)
{
    for (int k = 0; item && k < item->childCount(); ++k) {
        if (item->child(k)->text(0) == label)
            return item->child(k);
        if (QTreeWidgetItem* inner = Below(item->child(k), label))
            return inner;
    }
    return nullptr;
}

// The first row with `label` anywhere in the tree, or in the group titled
// `group` when one is given.
QTreeWidgetItem* Row(QTreeWidget* tree, const QString& label, const QString& group = QString())
{
    // Group titles themselves are not matched, only rows beneath them. Labels such as the upper
    // threshold can occur under several channels, and the topmost one is returned. Hidden rows are
    // found as well, which the isHidden checks depend on.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        if (!group.isEmpty() && top->text(0) != group)
            continue;
        if (QTreeWidgetItem* row = Below(top, label))
            return row;
    }
    return nullptr;
}

QString Text(QTreeWidget* tree, const QString& label, const QString& group = QString())
{
    // A missing row yields a text naming the label. A comparison then fails with a readable
    // message instead of crashing, and a missing row cannot pass for one whose value is empty.
    QTreeWidgetItem* row = Row(tree, label, group);
    return row ? row->text(1) : QStringLiteral("<no row %1>").arg(label);
}

// Titles ending in 2 belong to the models with two channels, those ending in 3 to the CO2 models
// with a third. They are compared with the tree character for character.
const QString kStore2 = QStringLiteral("Общие настройки Dalmor-Qiv-M-RHT");
const QString kStore3 = QStringLiteral("Общие настройки Dalmor-Qiv-M-RHTC");
const QString kAlarm2 = QStringLiteral("Настройки сигнализации Dalmor-Qiv-M-RHT");
const QString kAlarm3 = QStringLiteral("Настройки сигнализации Dalmor-Qiv-M-RHTC");
const QString kRtu = QStringLiteral("Настройки подключения Modbus Rtu");
const QString kWifi = QStringLiteral("Настройки подключения к Wi-Fi");
const QString kMqtt = QStringLiteral("Настройки подключения Mqtt");
const QString kCloud = QStringLiteral("Настройки подключения к Dudaruzozid");
const QString kNtp = QStringLiteral("Настройки синхронизации времени");
const QString kIdentity = QStringLiteral("О приборе");
const QString kReadings = QStringLiteral("Показания прибора");
const QString kModem = QStringLiteral("Состояние модема");
const QString kPeriodRow = QStringLiteral("Период записи измерений, мин.");
// Appears in the value column of the group rows after a failed exchange. A later successful one
// empties that column again, and this is how the tests recognise recovery.
const QString kLinkError = QStringLiteral("Ошибка связи");

// ---- The rig: simulated logger, client and view --------------------------

struct TRig : familyrig::TFamilyRig<TQiv::TMainWidget>
{
    // A placeholder until Start derives the real layout from the device type. Tests must call
    // Start before they use it for sizes or offsets.
    TLayout layout{TVariant::None, false};

    // Loads a complete, healthy instrument and then brings the link up. The images go in before
    // StartLink so that they are there for the first request. A test wanting other data replaces
    // an image between Start and Open, as readingsAndValidity does.
    bool Start(TLink link, uint16_t deviceType)
    {
        info.DeviceType = deviceType;
        info.FirmwareVersion = 0x2005;
        // The measurement page shows this serial number padded to ten digits, 0000000077.
        info.SerialLow = 77;
        layout = LayoutOf(deviceType);
        sim.SetHoldingImage(2000, SampleBlock(layout));
        sim.SetInputImage(0, MeasImage(TReadings()));
        sim.SetInputImage(80, StateImage(0x10001, 1));
        sim.SetHoldingImage(1900, LinkImage(kOnline));
        return StartLink(link);
    }

    TWorkWindow* OpenInWindow() { return TFamilyRig::OpenInWindow(QStringLiteral("Dalmor-Qiv")); }

    QTreeWidget* MeasTree() const { return view->MeasWidget()->Tree(); }
    TButton* Button(const QString& text) const { return veskrig::FindButton(view->SettingsWidget(), text); }

    // Both conditions are needed: the 15 shows that the sample block has been displayed, and the
    // enabled page shows that the exchange is over. It fits only the first read, since an edited
    // period or a reset replaces the 15.
    bool SettingsShown() const
    {
        return Text(SettingsTree(), kPeriodRow) == QStringLiteral("15") && view->SettingsWidget()->isEnabled();
    }

    bool WaitForSettings(int timeoutMs = 8000) const
    {
        return familyrig::WaitFor([this] { return SettingsShown(); }, timeoutMs);
    }

    // The polling frames (everything but the settings block and the clock).
    QList<TLoggedFrame> PollLog() const
    {
        // Keeps the frames for registers 0, 80 and 1900, and drops the clock at 1006 and the
        // settings block from 2000 up. Their order can then be compared with the polling chain
        // even if other traffic falls in between.
        QList<TLoggedFrame> frames;
        for (const TLoggedFrame& logged : sim.Log())
            if (logged.FirstRegister() < 1000 || logged.FirstRegister() == 1900)
                frames.append(logged);
        return frames;
    }
};

// Opens the value editor of a row, lets `fill` set it and commits it.
template <class Editor, class Fill>
bool EditRow(QTreeWidget* tree, const QString& label, const QString& group, Fill fill)
{
    // `Editor` must be the widget class the row really opens, for instance QSpinBox for the
    // numeric rows. A label that is not found reaches EditItem as a null item.
    return familyrig::EditItem<Editor>(tree, Row(tree, label, group), fill);
}

// Everything but the device type is zero. The returned array owns the bytes, so it has to outlive
// any use of the pointer taken from constData().
QByteArray Descriptor(uint16_t type)
{
    TDevInfo info{};
    info.DeviceType = type;
    return QByteArray(reinterpret_cast<const char*>(&info), int(sizeof info));
}

// Takes the object's raw memory, so the comparison covers its exact size and every byte, not just
// the named fields.
template <class Block>
QByteArray BlockImage(const Block& block)
{
    return QByteArray(reinterpret_cast<const char*>(&block), int(sizeof block));
}

} // namespace

// QtTest runs the private slots as tests and pairs each with the slot of the same name ending in
// _data, which fills its table. A test with a table runs once per row and init() precedes each
// run, so nothing may be carried from one row to the next.
class TstQiv : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void typeWordTests_data();
    void typeWordTests();

    void factoryBlocks_data();
    void factoryBlocks();
    void clockValue_data();
    void clockValue();

    void opensOnItsVariant_data();
    void opensOnItsVariant();

    void pollChain_data();
    void pollChain();

    void readingsAndValidity_data();
    void readingsAndValidity();
    void modemRowsFollowLinkState();
    void refreshShowsOnlyCompletedReads();

    void failedChannelStateReadEndsCycle();
    void failedReadingsReadIsNotShownAsFresh();

    void setClock();
    void failedClockWriteShowsLinkError();

    void editedSettingsAreSaved_data();
    void editedSettingsAreSaved();

    void resetThenCloseSavesFactoryBlock();
    void resetKeepsBrokerHost_data();
    void resetKeepsBrokerHost();
    void closeRoad_data();
    void closeRoad();
    void closeWaitsForClockWrite();
    void destroyedWithClockWriteQueued();

    void destroyedWithEditorOpen_data();
    void destroyedWithEditorOpen();
    void destroyedMidExchange_data();
    void destroyedMidExchange();
};

void TstQiv::init()
{
    // The expected texts use a decimal point, as in " 21.5". Under the locale of the machine, some
    // systems would show a comma and the comparisons would fail.
    QLocale::setDefault(QLocale::c());
}

void TstQiv::typeWordTests_data()
{
    // The type and variant columns are int, so the rows can hold plain literals; the test narrows
    // the type back to 16 bits.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("variant");
    QTest::addColumn<bool>("co2");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<bool>("sensor");

    using V = TQiv::TQivVariant;
    // Within the logger range, bit 0x0100 stands for CO2, 0x0200 for alarm, 0x0080 for the sensor
    // option and 0x0040 for the cloud. 0x04C4 has the last two plus the Wi-Fi bit 0x0004, and
    // 0x054D has CO2 and cloud with all three connection bits, of which LTE wins.
    QTest::newRow("0400 none") << 0x0400 << int(V::None) << false << false << false << false;
    QTest::newRow("0401 rs485") << 0x0401 << int(V::Rs485) << false << false << false << false;
    QTest::newRow("0601 rs485 alarm") << 0x0601 << int(V::Rs485) << false << true << false << false;
    QTest::newRow("0700 co2 alarm") << 0x0700 << int(V::None) << true << true << false << false;
    QTest::newRow("040C lte beats wifi") << 0x040C << int(V::Lte) << false << false << false << false;
    QTest::newRow("0505 wifi beats rs485") << 0x0505 << int(V::Wifi) << true << false << false << false;
    QTest::newRow("04C4 cloud sensor wifi") << 0x04C4 << int(V::Wifi) << false << false << true << true;
    QTest::newRow("054D everything") << 0x054D << int(V::Lte) << true << false << true << false;
    // Other families' bits say nothing about a logger block.
    QTest::newRow("0C0D transmitter") << 0x0C0D << int(V::None) << false << false << false << false;
    // Compared with the 04C4 row, only the family bits differ, yet every answer turns false.
    QTest::newRow("08C4 gateway") << 0x08C4 << int(V::None) << false << false << false << false;
    QTest::newRow("0D00 not a logger model") << 0x0D00 << int(V::None) << false << false << false << false;
    QTest::newRow("0E00 not a logger model") << 0x0E00 << int(V::None) << false << false << false << false;
}

void TstQiv::typeWordTests()
{
    QFETCH(int, type);
    QFETCH(int, variant);
    QFETCH(bool, co2);
    QFETCH(bool, alarm);
    QFETCH(bool, cloud);
    QFETCH(bool, sensor);
    const uint16_t t = uint16_t(type);
    QCOMPARE(int(TQiv::QivVariant(t)), variant);
    QCOMPARE(TQiv::IsQivCo2Model(t), co2);
    QCOMPARE(TQiv::IsQivAlarmModel(t), alarm);
    QCOMPARE(TQiv::IsQivCloud(t), cloud);
    QCOMPARE(TQiv::IsQivOption80(t), sensor);
    // The temporary descriptor lives until the end of the full expression, long enough for
    // DeviceTypeOf to read through the pointer.
    QCOMPARE(TQiv::DeviceTypeOf(Descriptor(t).constData()), t);
}

void TstQiv::factoryBlocks_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("no cloud broker configured") << QByteArray();
    QTest::newRow("cloud broker in defaults.ini") << QByteArray("[Defaults]\nBrokerHost=mqtt.plant.test\n");
}

void TstQiv::factoryBlocks()
{
    QFETCH(QByteArray, ini);
    // The swapped defaults must be in force before the checks, because SetFactoryValues and the
    // expectation from FactoryBlock both depend on them. The object stays in scope for the whole
    // test.
    TDefaultsInUse defaults(ini);
    QVERIFY(defaults.IsValid());
    // Every block starts dirty, so anything reset leaves alone shows. The
    // blocks lie on the heap at their exact size: writing past one is an
    // error the sanitizer reports.
    const auto check = [](auto* block, const TLayout& layout) {
        std::memset(static_cast<void*>(block), 0xEE, sizeof *block);
        TQiv::SetFactoryValues(block);
        // A failed QCOMPARE returns from the lambda, not from the test function, so the remaining
        // block types are still checked and reported. The trailer is part of the comparison and is
        // expected to be zero.
        QCOMPARE(BlockImage(*block).toHex(' '), FactoryBlock(layout).toHex(' '));
    };
    // The networked blocks are reset on an instrument that holds the sample
    // block; its host field carries bytes after the terminator too.
    const auto checkNetworked = [](auto* block, const TLayout& layout) {
        using Block = std::remove_pointer_t<decltype(block)>;
        auto held = std::make_unique<Block>();
        QByteArray sample = SampleBlock(layout);
        QCOMPARE(sample.size(), int(sizeof(Block)));
        // The field is 24 bytes of text and zeros followed by eight bytes of rubbish, 32 in all.
        // With no broker configured, the reset block must carry all of them over; a copy that
        // stopped at the terminating zero would fail here.
        const QByteArray heldHost = Field("broker.example", 24) + QByteArray("\xA5\x01\x02\x03\x04\x05\x06\x07", 8);
        Put(sample, layout.Broker() + 4, heldHost);
        // The trailer of the held block no longer matches after the host was patched. The reset
        // uses that block as the source of the host field, and the expected bytes take nothing
        // else from it.
        std::memcpy(static_cast<void*>(held.get()), sample.constData(), sizeof(Block));
        std::memset(static_cast<void*>(block), 0xEE, sizeof *block);
        TQiv::SetFactoryValues(block, *held);
        QCOMPARE(BlockImage(*block).toHex(' '), FactoryBlock(layout, heldHost).toHex(' '));
    };
    // The temporary unique_ptr lives until the end of the statement, so the raw pointer stays
    // valid while check runs. The layout next to it must describe the same block type, because the
    // comparison also covers the length.
    check(std::make_unique<TQivSettingsBlock::Lite2>().get(), TLayout{TVariant::None, false});
    check(std::make_unique<TQivSettingsBlock::Lite3>().get(), TLayout{TVariant::None, true});
    check(std::make_unique<TQivSettingsBlock::Rs2>().get(), TLayout{TVariant::Rs, false});
    check(std::make_unique<TQivSettingsBlock::Rs3>().get(), TLayout{TVariant::Rs, true});
    checkNetworked(std::make_unique<TQivSettingsBlock::Lte2>().get(), TLayout{TVariant::Lte, false});
    checkNetworked(std::make_unique<TQivSettingsBlock::Lte3>().get(), TLayout{TVariant::Lte, true});
    checkNetworked(std::make_unique<TQivSettingsBlock::Wifi2>().get(), TLayout{TVariant::Wifi, false});
    checkNetworked(std::make_unique<TQivSettingsBlock::Wifi3>().get(), TLayout{TVariant::Wifi, true});
}

void TstQiv::clockValue_data()
{
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<uint32_t>("value");

    // 1704067200 is midnight of 1 January 2024 counted in seconds as if the wall clock were UTC.
    // The +7 row names the instant 1704042000, seven hours earlier, yet must give the same number
    // because its clock also reads midnight.
    QTest::newRow("utc") << QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC) << 1704067200u;
    // The wall clock travels, not the instant.
    QTest::newRow("utc+7") << QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::OffsetFromUTC, 7 * 3600) << 1704067200u;
    QTest::newRow("utc-3:30") << QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::OffsetFromUTC, -12600)
                              << 1704067200u;
    // The 999 milliseconds are dropped, not rounded up, so the result is one second past midnight.
    QTest::newRow("whole seconds") << QDateTime(QDate(2024, 1, 1), QTime(0, 0, 1, 999), Qt::UTC) << 1704067201u;
    // 2208988800 is above 2147483647, the largest signed 32-bit number, so a signed step in the
    // conversion would spoil it.
    QTest::newRow("past 2038 still 32 bits") << QDateTime(QDate(2040, 1, 1), QTime(0, 0), Qt::UTC) << 2208988800u;
}

void TstQiv::clockValue()
{
    QFETCH(QDateTime, local);
    QFETCH(uint32_t, value);
    QCOMPARE(TQiv::TSettingsWidget::ClockValue(local), value);
    // 1704067200 is 0x65920080, and the registers carry it high word first although the image in
    // memory is little-endian.
    if (value == 1704067200u)
        QCOMPARE(ImageToRegisters(LeUint32(value)), (QVector<uint16_t>{0x6592, 0x0080}));
}

void TstQiv::opensOnItsVariant_data()
{
    QTest::addColumn<TLink>("link");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("modem");

    // The expected groups follow from the type word. The networked rows have the alarm group even
    // without bit 0x0200, the cloud bit puts the cloud group in place of the MQTT one, and Wi-Fi
    // models get their network group ahead of it. The modem group appears for networked types
    // only.
    QTest::newRow("tcp 0400 none") << TLink::Tcp << 0x0400 << QStringList{kStore2} << false;
    QTest::newRow("tcp 0401 rs485") << TLink::Tcp << 0x0401 << QStringList{kStore2, kRtu} << false;
    QTest::newRow("tcp 0681 rs485 alarm sensor") << TLink::Tcp << 0x0681 << QStringList{kStore2, kAlarm2, kRtu}
                                                 << false;
    QTest::newRow("tcp 0700 co2 alarm") << TLink::Tcp << 0x0700 << QStringList{kStore3, kAlarm3} << false;
    QTest::newRow("tcp 040C lte") << TLink::Tcp << 0x040C << QStringList{kStore2, kAlarm2, kMqtt, kNtp} << true;
    QTest::newRow("tcp 0505 wifi co2") << TLink::Tcp << 0x0505 << QStringList{kStore3, kAlarm3, kWifi, kMqtt, kNtp}
                                       << true;
    QTest::newRow("tcp 04C4 wifi cloud sensor") << TLink::Tcp << 0x04C4
                                                << QStringList{kStore2, kAlarm2, kWifi, kCloud, kNtp} << true;
    QTest::newRow("rtu 0548 lte co2 cloud") << TLink::Rtu << 0x0548 << QStringList{kStore3, kAlarm3, kCloud, kNtp}
                                            << true;
}

void TstQiv::opensOnItsVariant()
{
    QFETCH(TLink, link);
    QFETCH(int, type);
    QFETCH(QStringList, groups);
    QFETCH(bool, modem);

    TRig rig;
    QVERIFY2(rig.Start(link, uint16_t(type)), veskrig::LinkName(link));
    TQiv::TMainWidget* view = rig.Open();

    QCOMPARE(QString(view->metaObject()->className()), QStringLiteral("TQiv::TMainWidget"));
    QCOMPARE(QString(view->SettingsWidget()->metaObject()->className()), QStringLiteral("TQiv::TSettingsWidget"));
    QCOMPARE(view->count(), 2);
    QCOMPARE(view->tabText(0), QStringLiteral("Измерения"));
    QCOMPARE(view->tabText(1), QStringLiteral("Настройки"));
    QCOMPARE(view->minimumSize(), QSize(800, 400));
    // The clock button stands first in the page's button row.
    TButton* clockButton = rig.Button(QStringLiteral("Уст.время"));
    TButton* resetButton = rig.Button(QStringLiteral("Сбросить"));
    QVERIFY(clockButton && resetButton);
    // The buttons sit on the second tab, so that page has to be shown and laid out before their
    // visibility and x positions mean anything. The check is retried because the layout may settle
    // later.
    view->setCurrentIndex(1);
    QTRY_VERIFY(clockButton->isVisible() && clockButton->x() < resetButton->x());

    QVERIFY(rig.WaitForSettings());
    // The block travels in exchanges of at most 112 registers.
    const int registers = rig.layout.Size() / 2;
    QList<QByteArray> expected;
    // The last exchange carries the remainder. The LTE block has 832 / 2 = 416 registers, read as
    // 112, 112, 112 and 80, while the plain block fits into one read of 94.
    for (int done = 0; done < registers; done += 112)
        expected.append(ReadFrame(3, 2000 + done, qMin(112, registers - done)));
    QList<QByteArray> reads;
    // The range picks out the settings block alone. RtuForm brings a logged frame into the form
    // ReadFrame builds, so the TCP and RTU rows share one expectation.
    for (const TLoggedFrame& logged : rig.sim.Log())
        if (logged.FirstRegister() >= 2000 && logged.FirstRegister() < 3000)
            reads.append(RtuForm(logged).toHex(' '));
    QList<QByteArray> expectedHex;
    for (const QByteArray& frame : expected)
        expectedHex.append(frame.toHex(' '));
    QCOMPARE(reads, expectedHex);
    // The settings read must be the very first request, ahead of any polling.
    QCOMPARE(RtuForm(rig.sim.Log().first()).toHex(' '), expected.first().toHex(' '));

    QTreeWidget* tree = rig.SettingsTree();
    QCOMPARE(Titles(tree), groups);
    QCOMPARE(Text(tree, QStringLiteral("Наименование прибора")), QStringLiteral("Logger-7"));
    // The sensor row exists for every model and is merely hidden when bit 0x0080 is clear, so it
    // is tested for visibility and not for presence.
    QCOMPARE(Row(tree, QStringLiteral("Датчик"))->isHidden(), !(type & 0x0080));
    if (groups.contains(kRtu))
        QCOMPARE(Text(tree, QStringLiteral("Сетевой адрес Modbus")), QStringLiteral("17"));
    if (groups.contains(kNtp))
        QCOMPARE(Text(tree, QStringLiteral("Период синхронизации, мин")), QStringLiteral("30"));
    if (groups.contains(kWifi))
        QCOMPARE(Text(tree, QStringLiteral("Название сети для подключения Wi-Fi")), QStringLiteral("plant-net"));
    if (groups.contains(kAlarm3))
        QVERIFY(Row(tree, QStringLiteral("Канал СО2, ppm")));

    QStringList measGroups{kIdentity, kReadings};
    if (modem)
        measGroups.append(kModem);
    QCOMPARE(Titles(rig.MeasTree()), measGroups);

    // Starts as true so that a call which left the argument untouched would fail the check.
    bool modified = true;
    view->AreModifed(modified);
    QVERIFY(!modified);
}

void TstQiv::pollChain_data()
{
    QTest::addColumn<TLink>("link");
    QTest::addColumn<int>("type");
    // One networked and one wired type, because the chain must include the link state read in both
    // cases.
    QTest::newRow("tcp wifi") << TLink::Tcp << 0x0404;
    QTest::newRow("rtu rs485") << TLink::Rtu << 0x0401;
}

void TstQiv::pollChain()
{
    QFETCH(TLink, link);
    QFETCH(int, type);
    TRig rig;
    QVERIFY(rig.Start(link, uint16_t(type)));
    // The page's timer starts while the view is being built.
    const qint64 opening = rig.sim.Now();
    rig.Open();
    // The polling timer starts somewhere between these two times. The lower limit on the first
    // poll is therefore measured from before opening and the upper limit from after it.
    const qint64 opened = rig.sim.Now();

    // A whole cycle and the start of the next, the link state read whether
    // the logger is networked or not.
    QTRY_VERIFY_WITH_TIMEOUT(rig.PollLog().size() >= 4, 15000);
    const QList<TLoggedFrame> log = rig.PollLog();
    // The fourth frame belongs to the next cycle. It is what shows that the chain starts over and
    // lets the pause between cycles be measured.
    const QList<QByteArray> chain{kReadState, kReadMeas, kReadLink, kReadState};
    for (int k = 0; k < chain.size(); ++k)
        QCOMPARE(RtuForm(log.at(k)).toHex(' '), chain.at(k).toHex(' '));

    // The reads of a cycle follow each other at once; a cycle starts a
    // period after the answer that ended the previous one (its request came
    // before it). The first cycle begins a period after the view opened,
    // however long the port and the settings read took.
    constexpr int period = TQiv::TMeasWidget::PollPeriodMs;
    // The limits come from the rig helpers instead of the bare period, as timers and a loaded
    // machine do not hit a period exactly.
    const qint64 shortest = familyrig::ShortestPause(period);
    const qint64 longest = familyrig::LongestPause(period);
    const auto gap = [&log](int from, int to) { return log.at(to).msecs - log.at(from).msecs; };
    // Within a cycle the gaps must be shorter than the shortest pause, which rules out a chain
    // that waits a full period between its reads.
    QVERIFY2(gap(0, 1) < shortest && gap(1, 2) < shortest, qPrintable(QString::number(gap(0, 2))));
    QVERIFY2(gap(2, 3) >= shortest && gap(2, 3) <= longest, qPrintable(QString::number(gap(2, 3))));
    QVERIFY2(log.at(0).msecs - opening >= shortest, qPrintable(QString::number(log.at(0).msecs - opening)));
    QVERIFY2(log.at(0).msecs - opened <= longest, qPrintable(QString::number(log.at(0).msecs - opened)));
}

void TstQiv::readingsAndValidity_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint32_t>("a");
    QTest::addColumn<uint32_t>("b");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("humidity");
    QTest::addColumn<QString>("co2");

    const QString error = QStringLiteral("Ошибка");
    // The two rows are mirror images: 0x10000 leaves CO2 invalid, 1 leaves temperature and
    // humidity invalid. An invalid channel shows the error word even though the simulator still
    // supplies a good number for it.
    QTest::newRow("co2 invalid") << 0x0500 << 0x10000u << 1u << QStringLiteral(" 21.5") << QStringLiteral(" 40.0")
                                 << error;
    QTest::newRow("climate invalid") << 0x0500 << 1u << 1u << error << error << QStringLiteral("812");
}

void TstQiv::readingsAndValidity()
{
    QFETCH(int, type);
    QFETCH(uint32_t, a);
    QFETCH(uint32_t, b);
    QFETCH(QString, temperature);
    QFETCH(QString, humidity);
    QFETCH(QString, co2);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, uint16_t(type)));
    // Replaces the healthy state image that Start loaded, and does so before Open so that the
    // first poll already reads it.
    rig.sim.SetInputImage(80, StateImage(a, b));
    rig.Open();
    QTreeWidget* tree = rig.MeasTree();
    QTreeWidgetItem* readings = Group(tree, kReadings);
    QVERIFY(readings);
    // Nothing before the first poll.
    QCOMPARE(Text(tree, QStringLiteral("Температура, °C")), QString());
    // Rows without flags are neither enabled nor selectable, which marks the group as not yet
    // holding data.
    QCOMPARE(readings->child(0)->flags(), Qt::ItemFlags());

    // Only the first value needs waiting for. One refresh fills the whole group, so the rows after
    // it can be compared at once.
    QTRY_COMPARE_WITH_TIMEOUT(Text(tree, QStringLiteral("Температура, °C")), temperature, 8000);
    QCOMPARE(Text(tree, QStringLiteral("Относительная влажность, %")), humidity);
    QTreeWidgetItem* co2Row = Row(tree, QStringLiteral("CO2, ppm"));
    if (co2.isNull()) {
        QVERIFY(co2Row->isHidden());
    } else {
        QVERIFY(!co2Row->isHidden());
        QCOMPARE(co2Row->text(1), co2);
    }
    QVERIFY(readings->child(0)->flags() & Qt::ItemIsEnabled);
    QCOMPARE(readings->text(1), QString());
    QCOMPARE(Text(tree, QStringLiteral("Серийный номер")), QStringLiteral("0000000077"));
}

void TstQiv::modemRowsFollowLinkState()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0404));
    rig.Open();
    QTreeWidget* tree = rig.MeasTree();
    QTreeWidgetItem* modem = Group(tree, kModem);
    QVERIFY(modem);

    // The first refresh comes before the first link state has been read:
    // the modem shows as not connected, its stages hidden.
    QTRY_COMPARE_WITH_TIMEOUT(Text(tree, QStringLiteral("Температура, °C")), QStringLiteral(" 21.5"), 8000);
    QVERIFY(Row(tree, QStringLiteral("CO2, ppm"))->isHidden());
    QCOMPARE(modem->text(1), QStringLiteral("нет связи"));
    QVERIFY(Row(tree, QStringLiteral("Состояние инициализации модема"))->isHidden());
    QVERIFY(Row(tree, QStringLiteral("Клиент Mqtt"))->isHidden());
    // The refresh with the readings comes while the link state is still to be read, so its frame
    // may reach the log a little later and is waited for.
    QTRY_COMPARE(rig.CountFrames(3, 1900), 1);

    // The next cycle's refresh shows what the first cycle read.
    QTRY_COMPARE_WITH_TIMEOUT(modem->text(1), QStringLiteral("на связи"), 8000);
    QCOMPARE(Text(tree, QStringLiteral("Состояние инициализации модема")), QStringLiteral("Успешно"));
    QVERIFY(!Row(tree, QStringLiteral("Клиент Mqtt"))->isHidden());
    QCOMPARE(Text(tree, QStringLiteral("Сетевой адрес устройства (Mac)")), QStringLiteral("A4:CF:12:34:56:78"));

    // The link-state read fails: the error on every group.
    rig.sim.SetException(3, 1900, 4);
    QTRY_COMPARE_WITH_TIMEOUT(modem->text(1), kLinkError, 8000);
    QCOMPARE(Group(tree, kReadings)->text(1), kLinkError);
    // The new readings go in before the fault is cleared. The refresh that empties the error
    // column must then show -5.2, so leftovers of the earlier 21.5 cannot pass for fresh values.
    rig.sim.SetInputImage(0, MeasImage(TReadings{-5.2f, 55.0f, 900.0f}));
    rig.sim.ClearFaults();

    // The next refresh shows fresh readings and the lost link, although the
    // instrument still reports it connected; the one after shows the link
    // state read meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(Group(tree, kReadings)->text(1), QString(), 8000);
    QCOMPARE(Text(tree, QStringLiteral("Температура, °C")), QStringLiteral(" -5.2"));
    QCOMPARE(modem->text(1), QStringLiteral("нет связи"));
    QVERIFY(Row(tree, QStringLiteral("Состояние инициализации модема"))->isHidden());
    QVERIFY(Row(tree, QStringLiteral("Клиент Mqtt"))->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(modem->text(1), QStringLiteral("на связи"), 8000);
}

void TstQiv::refreshShowsOnlyCompletedReads()
{
    InitResources();
    // Declared before the page, the client is destroyed after it, as is the descriptor below. The
    // page was given pointers to both.
    TEagerClient client;
    client.SetImage(80, StateImage(0x10001, 1));
    client.SetImage(0, MeasImage(TReadings()));
    client.SetImage(1900, LinkImage(kOnline));
    const QByteArray descriptor = Descriptor(0x0404);
    TQiv::TMeasWidget page(&client, descriptor.constData(), nullptr);
    // The list follows the polling order: channel state, readings, link state. The positions used
    // below depend on it, and the start register 1900 confirms the last one.
    const QList<ModbusClientBase::TRequest*> requests = page.Requests();
    QCOMPARE(requests.size(), 3);
    ModbusClientBase::TRequest* measRequest = requests.at(1);
    ModbusClientBase::TRequest* linkRequest = requests.at(2);
    QCOMPARE(linkRequest->startRegister, uint16_t(1900));
    // Watching starts before the first poll, so no completion can slip by unrecorded.
    client.Watch(requests);
    TCallbackRecorder& recorder = client.Completions();
    QTreeWidget* tree = page.Tree();
    QTreeWidgetItem* modem = Group(tree, kModem);
    QVERIFY(modem);

    // The refresh after the readings must not show the link state whose
    // read has only been queued: the modem is still "not connected".
    page.OnMeasDataPollingTimer();
    QVERIFY(recorder.WaitFor(measRequest));
    QCOMPARE(Text(tree, QStringLiteral("Температура, °C")), QStringLiteral(" 21.5"));
    QCOMPARE(modem->text(1), QStringLiteral("нет связи"));
    QVERIFY(Row(tree, QStringLiteral("Клиент Mqtt"))->isHidden());

    // Once that read has completed, the next refresh shows it.
    QVERIFY(recorder.WaitFor(linkRequest));
    page.OnMeasDataPollingTimer();
    // The count of 2 asks for the second completion of the readings request; the first cycle
    // already left one in the recorder.
    QVERIFY(recorder.WaitFor(measRequest, 10000, 2));
    QCOMPARE(modem->text(1), QStringLiteral("на связи"));
    QVERIFY(!Row(tree, QStringLiteral("Клиент Mqtt"))->isHidden());
}

void TstQiv::failedChannelStateReadEndsCycle()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0408));
    // Set before the view opens, so that the first cycle already fails at its first read.
    rig.sim.SetException(4, 80, 4);
    rig.Open();
    QTreeWidget* tree = rig.MeasTree();

    QTRY_COMPARE_WITH_TIMEOUT(Group(tree, kReadings)->text(1), kLinkError, 8000);
    // A failure of one read marks every group, including the identity group, whose contents do not
    // come from polling. The value rows lose their flags too, so nothing stale looks current.
    for (const QString& title : {kIdentity, kReadings, kModem}) {
        QTreeWidgetItem* group = Group(tree, title);
        QCOMPARE(group->text(1), kLinkError);
        QVERIFY(!group->icon(1).isNull());
        QCOMPARE(group->child(0)->flags(), Qt::ItemFlags());
    }
    // Nothing but the channel-state read was sent in that cycle.
    QTest::qWait(300);
    QCOMPARE(rig.CountFrames(4, 80), 1);
    QCOMPARE(rig.CountFrames(4, 0), 0);
    QCOMPARE(rig.CountFrames(3, 1900), 0);

    // The next cycle comes after the pause and refreshes every group.
    rig.sim.ClearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(Group(tree, kReadings)->text(1), QString(), 8000);
    QCOMPARE(Group(tree, kIdentity)->text(1), QString());
    QCOMPARE(Text(tree, QStringLiteral("Температура, °C")), QStringLiteral(" 21.5"));
    // One whole cycle did it; on a busy machine one more failed cycle may
    // have come before the fault was cleared.
    QCOMPARE(rig.CountFrames(4, 0), 1);
    QVERIFY(rig.CountFrames(4, 80) >= 2);
}

void TstQiv::failedReadingsReadIsNotShownAsFresh()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0401));
    rig.Open();
    QTreeWidget* tree = rig.MeasTree();
    QTreeWidgetItem* readings = Group(tree, kReadings);

    // The readings read fails in the very first cycle: nothing was ever
    // read, and nothing may be shown as a reading.
    rig.sim.SetException(4, 0, 4);
    QTRY_COMPARE_WITH_TIMEOUT(readings->text(1), kLinkError, 8000);
    QCOMPARE(readings->child(0)->flags(), Qt::ItemFlags());
    QCOMPARE(Text(tree, QStringLiteral("Температура, °C")), QString());
    // The chain went on to the link state all the same.
    const auto lastFrame = [&rig] { return RtuForms(rig.PollLog()).last().toHex(' '); };
    QTRY_COMPARE_WITH_TIMEOUT(lastFrame(), kReadLink.toHex(' '), 8000);
    const QList<QByteArray> frames = RtuForms(rig.PollLog());
    // Unlike a failed state read, a failed readings read does not stop the chain: the link state
    // request follows it directly.
    QCOMPARE(frames.at(frames.size() - 2).toHex(' '), kReadMeas.toHex(' '));

    rig.sim.ClearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(readings->text(1), QString(), 8000);
    QCOMPARE(Text(tree, QStringLiteral("Температура, °C")), QStringLiteral(" 21.5"));
}

void TstQiv::setClock()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0401));
    TQiv::TMainWidget* view = rig.Open();
    view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());
    QVERIFY(rig.Button(QStringLiteral("Уст.время"))->isEnabled());

    // Must exist before the click, as the message box waits for an answer that the test could not
    // give from inside the blocked call.
    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    // The page takes the time itself, so the exact value is unknown. Reading the clock before the
    // click and after the box appears encloses it.
    const uint32_t before = TQiv::TSettingsWidget::ClockValue(QDateTime::currentDateTime());
    QTest::mouseClick(rig.Button(QStringLiteral("Уст.время")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(1, 8000));
    const uint32_t after = TQiv::TSettingsWidget::ClockValue(QDateTime::currentDateTime());
    const TMessageBoxAnswerer::TSeenBox box = answerer.Seen().first();
    QCOMPARE(box.text, QStringLiteral("Время установлено"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.informativeText, QString());

    // One write of two registers at 1006, high word first.
    QCOMPARE(rig.CountFrames(16), 1);
    TLoggedFrame write;
    for (const TLoggedFrame& logged : rig.sim.Log())
        if (logged.Function() == 16)
            write = logged;
    const QByteArray frame = RtuForm(write);
    // Unit address, function 16, register 1006 as 03 EE, two registers and four data bytes. The
    // value follows from byte 7 on.
    QCOMPARE(frame.left(7).toHex(' '), QByteArray::fromHex("F7 10 03 EE 00 02 04").toHex(' '));
    // The simulator hands its registers back as a little-endian memory image, while the frame
    // carries the same number with the most significant byte first. Checking both ties the word
    // order on the wire to the value stored.
    const uint32_t written = ReadLeUint32(rig.sim.HoldingImage(1006, 4), 0);
    QVERIFY2(written >= before && written <= after, qPrintable(QStringLiteral("%1 not in %2..%3")
                                                                    .arg(written).arg(before).arg(after)));
    QCOMPARE(frame.mid(7, 4).toHex(' '), QByteArray::fromHex(QByteArray::number(written, 16).rightJustified(8, '0'))
                                              .toHex(' '));

    // The page is enabled again after the message box has gone, hence the retry; the wait cursor
    // must be gone by then too.
    QTRY_VERIFY(view->SettingsWidget()->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(Group(rig.SettingsTree(), kStore2)->text(1), QString());
    // Setting the clock changes no settings.
    bool modified = true;
    view->AreModifed(modified);
    QVERIFY(!modified);
}

void TstQiv::failedClockWriteShowsLinkError()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0401));
    TQiv::TMainWidget* view = rig.Open();
    view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());
    rig.sim.SetException(16, 1006, 4);

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(rig.Button(QStringLiteral("Уст.время")), Qt::LeftButton);
    // The failure shows in the tree of the settings page, on each of its groups, and not in a
    // message box.
    QTRY_COMPARE_WITH_TIMEOUT(Group(rig.SettingsTree(), kStore2)->text(1), kLinkError, 8000);
    QCOMPARE(Group(rig.SettingsTree(), kRtu)->text(1), kLinkError);
    // The clock write is repeated after an exception, unlike the polling reads.
    QCOMPARE(rig.CountFrames(16, 1006), 3); // three attempts
    QTRY_VERIFY(view->SettingsWidget()->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    // A box would appear a little later than the marks in the tree, so the test waits before it
    // counts.
    QTest::qWait(200);
    QCOMPARE(answerer.Count(), 0);

    // The page works on: a read clears the marks.
    rig.sim.ClearFaults();
    // The marks stay until the next successful exchange, here a read started by hand.
    QTest::mouseClick(rig.Button(QStringLiteral("Читать")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(Group(rig.SettingsTree(), kStore2)->text(1), QString(), 8000);
}

void TstQiv::editedSettingsAreSaved_data()
{
    QTest::addColumn<TLink>("link");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("offset");

    QTest::newRow("tcp rs485 record period") << TLink::Tcp << 0x0401 << kStore2 << kPeriodRow << 42 << 128;
    // The RTU record of a CO2 model starts at 184 + 16 = 200, and the address is its first word.
    // The rows below give record start plus field offset: 748 + 40 for the synchronisation period,
    // 460 + 36 for the broker port.
    QTest::newRow("tcp rs485 co2 address") << TLink::Tcp << 0x0501 << kRtu
                                           << QStringLiteral("Сетевой адрес Modbus") << 99 << 200;
    QTest::newRow("tcp lte sync period") << TLink::Tcp << 0x040C << kNtp
                                         << QStringLiteral("Период синхронизации, мин") << 720 << 748 + 40;
    QTest::newRow("tcp wifi co2 broker port") << TLink::Tcp << 0x0504 << kMqtt
                                              << QStringLiteral("Порт для подключения Mqtt") << 8884 << 460 + 36;
    QTest::newRow("rtu none record period") << TLink::Rtu << 0x0400 << kStore2 << kPeriodRow << 60 << 128;
}

void TstQiv::editedSettingsAreSaved()
{
    QFETCH(TLink, link);
    QFETCH(int, type);
    QFETCH(QString, group);
    QFETCH(QString, row);
    QFETCH(int, value);
    QFETCH(int, offset);

    TRig rig;
    QVERIFY(rig.Start(link, uint16_t(type)));
    TQiv::TMainWidget* view = rig.Open();
    view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());
    QTreeWidget* tree = rig.SettingsTree();
    // The value is committed through the row's own editor, so the path from the editor into the
    // settings block is tested as well.
    QVERIFY(EditRow<QSpinBox>(tree, row, group, [value](QSpinBox* s) { s->setValue(value); }));
    QCOMPARE(Text(tree, row, group), QString::number(value));
    // Starts as false, the opposite of what is expected, so an untouched argument would not pass.
    bool modified = false;
    view->AreModifed(modified);
    QVERIFY(modified);

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(rig.Button(QStringLiteral("Сохранить")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(1, 10000));
    QCOMPARE(answerer.Seen().first().text, QStringLiteral("Настройки сохранены"));

    // The whole block went back with the one field changed and a fresh
    // trailer; what no view shows came back as read.
    QByteArray expected = SampleBlock(rig.layout);
    // The change is made on a fresh sample image. Loss of a reserved word, the filler or a hidden
    // field during the save therefore shows as a difference.
    Put(expected, offset, LeUint32(uint32_t(value)));
    StoreCrc32Trailer(expected);
    QCOMPARE(rig.sim.HoldingImage(2000, expected.size()).toHex(' '), expected.toHex(' '));
    // The four bytes right behind the block are still zero, so the save did not write past its
    // end.
    QCOMPARE(rig.sim.HoldingImage(2000 + expected.size() / 2, 4), QByteArray(4, '\0'));

    // In exchanges of at most 112 registers.
    QList<QPair<int, int>> writes;
    // The comparison covers addresses and lengths in order. The Wi-Fi CO2 block of 884 bytes has
    // 442 registers and goes out as 112, 112, 112 and 106.
    for (const TLoggedFrame& logged : rig.sim.Log())
        if (logged.Function() == 16)
            writes.append({logged.FirstRegister(), logged.Count()});
    QList<QPair<int, int>> expectedWrites;
    const int registers = expected.size() / 2;
    for (int done = 0; done < registers; done += 112)
        expectedWrites.append({2000 + done, qMin(112, registers - done)});
    QCOMPARE(writes, expectedWrites);

    QTRY_VERIFY(view->SettingsWidget()->isEnabled());
    view->AreModifed(modified);
    QVERIFY(!modified);
}

void TstQiv::resetThenCloseSavesFactoryBlock()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0404));
    TWorkWindow* window = rig.OpenInWindow();
    QSignalSpy closed(window, &TWorkWindow::windowClosed);
    rig.view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());
    QTreeWidget* tree = rig.SettingsTree();

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    // Answer sets the reply to the next box. The reset question gets Yes, while later boxes fall
    // back to the Ok given to the constructor.
    answerer.Answer(QMessageBox::Yes);
    QTest::mouseClick(rig.Button(QStringLiteral("Сбросить")), Qt::LeftButton);
    // Once the period shows 1 the reset has reached the tree, and the other rows can be compared
    // without waiting.
    QTRY_COMPARE(Text(tree, kPeriodRow), QStringLiteral("1"));
    QCOMPARE(Text(tree, QStringLiteral("Название сети для подключения Wi-Fi")), QString());
    QCOMPARE(Text(tree, QStringLiteral("Тема для публикации")), QStringLiteral("data/username"));
    QCOMPARE(Text(tree, QStringLiteral("Порт для подключения Mqtt")), QStringLiteral("1883"));
    QCOMPARE(Text(tree, QStringLiteral("Временная зона от UTC")), QStringLiteral("UTC+07:00"));
    QCOMPARE(Text(tree, QStringLiteral("Верхний порог сигнализации"), kAlarm2).toDouble(), 24.0);
    // A reset changes the page only; nothing is written to the instrument until the settings are
    // saved.
    QCOMPARE(rig.CountFrames(16), 0);

    // Closing asks; Yes saves the factory block before the window goes.
    answerer.Answer(QMessageBox::Yes);
    window->close();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
    // Box 0 was the reset question, so the question on closing is box 1 and the confirmation of
    // the save is box 2.
    QCOMPARE(answerer.Seen().at(1).text, QStringLiteral("Сохранить настройки?"));
    QCOMPARE(answerer.Seen().at(2).text, QStringLiteral("Настройки сохранены"));
    // The view works with a zero trailer after a reset, and the save adds the real one, so the
    // expectation needs it too.
    QByteArray expected = FactoryBlock(rig.layout);
    StoreCrc32Trailer(expected);
    QCOMPARE(rig.sim.HoldingImage(2000, expected.size()).toHex(' '), expected.toHex(' '));
}

void TstQiv::resetKeepsBrokerHost_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("host"); // the host field on the instrument after the save

    const QByteArray configured("[Defaults]\nBrokerHost=mqtt.plant.test\n");
    // The rows pair the same instruments with and without a configured broker. Without one the
    // field read from the instrument must survive the reset; with one the configured name, padded
    // to 32 bytes, replaces it.
    QTest::newRow("cloud Wi-Fi, no broker configured") << 0x0444 << QByteArray() << kSampleHost;
    QTest::newRow("cloud LTE CO2, no broker configured") << 0x0548 << QByteArray() << kSampleHost;
    QTest::newRow("Wi-Fi, no broker configured") << 0x0404 << QByteArray() << kSampleHost;
    QTest::newRow("cloud Wi-Fi, broker in defaults.ini") << 0x0444 << configured << Field("mqtt.plant.test", 32);
    QTest::newRow("cloud LTE CO2, broker in defaults.ini") << 0x0548 << configured << Field("mqtt.plant.test", 32);
}

void TstQiv::resetKeepsBrokerHost()
{
    QFETCH(int, type);
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, host);
    TDefaultsInUse defaults(ini);
    QVERIFY(defaults.IsValid());

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, uint16_t(type)));
    rig.Open()->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    answerer.Answer(QMessageBox::Yes);
    QTest::mouseClick(rig.Button(QStringLiteral("Сбросить")), Qt::LeftButton);
    // Saving before the reset has reached the page would send the sample block, so the test waits
    // for the factory period first.
    QTRY_COMPARE(Text(rig.SettingsTree(), kPeriodRow), QStringLiteral("1"));
    QTest::mouseClick(rig.Button(QStringLiteral("Сохранить")), Qt::LeftButton);
    // Two boxes are expected: the reset question and the confirmation that the block was saved.
    QVERIFY(answerer.WaitForBoxes(2, 10000));
    QCOMPARE(answerer.Seen().at(1).text, QStringLiteral("Настройки сохранены"));

    // The factory block went, with that host.
    const QByteArray written = rig.sim.HoldingImage(2000, rig.layout.Size());
    QCOMPARE(written.mid(rig.layout.Broker() + 4, 32).toHex(' '), host.toHex(' '));
    QByteArray expected = FactoryBlock(rig.layout);
    // The host comes from the data row, so this expectation holds independently of how FactoryHost
    // picks it.
    Put(expected, rig.layout.Broker() + 4, host);
    StoreCrc32Trailer(expected);
    QCOMPARE(written.toHex(' '), expected.toHex(' '));
}

void TstQiv::closeRoad_data()
{
    // The record period typed, its editor never confirmed.
    QTest::addColumn<bool>("leftOpen");
    QTest::newRow("clean read") << false;
    QTest::newRow("edited, editor left open, Yes") << true;
}

void TstQiv::closeRoad()
{
    QFETCH(bool, leftOpen);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0408));
    const qint64 opening = rig.sim.Now();
    TWorkWindow* window = rig.OpenInWindow();
    QSignalSpy closed(window, &TWorkWindow::windowClosed);

    // Every request the view can have in the client's hands is listed.
    const QList<ModbusClientBase::TRequest*> requests = rig.view->Requests();
    // Five requests: three for polling, one for the settings block and one for the clock. A
    // request left out of this list could still be running when the window decides that it may
    // close.
    QCOMPARE(requests.size(), 5);
    QVERIFY(requests.contains(rig.view->SettingsWidget()->ClockRequest()));
    QVERIFY(requests.contains(rig.view->SettingsWidget()->Request()));
    for (ModbusClientBase::TRequest* request : rig.view->MeasWidget()->Requests())
        QVERIFY(requests.contains(request));

    QVERIFY(rig.WaitForSettings());

    if (leftOpen) {
        rig.view->setCurrentIndex(1);
        QTreeWidget* tree = rig.SettingsTree();
        // Column 1 holds the value. The editor must have the focus, because losing the focus is
        // what commits the typed number.
        auto* spin = qobject_cast<QSpinBox*>(
            OpenFocusedEditor(tree, tree->indexFromItem(Row(tree, kPeriodRow, kStore2), 1)));
        QVERIFY(spin);
        spin->setValue(42);
        bool modified = false;
        rig.view->AreModifed(modified);
        // Until the editor commits, the settings block still holds 15, so the view reports no
        // change although 42 is on the screen.
        QVERIFY(!modified);

        // The typed value counts: the question comes, and Yes saves it
        // before the window goes.
        TMessageBoxAnswerer answerer(QMessageBox::Ok);
        answerer.Answer(QMessageBox::Yes);
        // The result is not checked: the window first has to ask and save, so the closed signal is
        // what the test waits for.
        window->close();
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
        QCOMPARE(answerer.Count(), 2);
        QCOMPARE(answerer.Seen().at(0).text, QStringLiteral("Сохранить настройки?"));
        QCOMPARE(answerer.Seen().at(1).text, QStringLiteral("Настройки сохранены"));
        QByteArray expected = SampleBlock(rig.layout);
        Put(expected, 128, LeUint32(42));
        StoreCrc32Trailer(expected);
        QCOMPARE(rig.sim.HoldingImage(2000, expected.size()).toHex(' '), expected.toHex(' '));
        return;
    }

    // A clean read leaves nothing to ask; polling ends with the close, so
    // the first cycle, due a period after the view opened, never comes.
    TMessageBoxAnswerer answerer(QMessageBox::No);
    QVERIFY(window->close());
    // On a slow machine the first cycle may have been due before the close. The check that no poll
    // was sent at the end is valid only if it was not.
    const bool closedBeforeFirstCycle =
        rig.sim.Now() - opening < familyrig::ShortestPause(TQiv::TMeasWidget::PollPeriodMs);
    QCOMPARE(closed.count(), 1);
    QVERIFY(rig.view->MeasWidget()->IsClosed());
    QCOMPARE(answerer.Count(), 0);
    // A read already running when the window went (only on a machine so
    // busy that the first cycle was due before the close) ends; nothing is
    // asked after it.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.AnyRequestBusy(), 8000);
    // The baseline is taken once nothing is running. The wait that follows is longer than a
    // polling period, so a timer still alive would add a frame.
    const int frames = rig.sim.Log().size();
    QTest::qWait(TQiv::TMeasWidget::PollPeriodMs + 300);
    QCOMPARE(rig.sim.Log().size(), frames);
    if (closedBeforeFirstCycle)
        QCOMPARE(rig.CountFrames(4), 0);
}

void TstQiv::closeWaitsForClockWrite()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0401));
    TWorkWindow* window = rig.OpenInWindow();
    QSignalSpy closed(window, &TWorkWindow::windowClosed);
    rig.view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());
    // The answer is held back before the click, so the write is certain to be unfinished when the
    // window is asked to close.
    rig.sim.Hold(16, 1006);

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(rig.Button(QStringLiteral("Уст.время")), Qt::LeftButton);
    // The page is disabled while the clock write is under way, which tells the test that the click
    // has taken effect.
    QTRY_VERIFY(!rig.view->SettingsWidget()->isEnabled());

    // The clock write is in the worker's hands: the window waits for it
    // and then closes by itself, without asking anything.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    rig.sim.Release(16, 1006);
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 8000);
    QCOMPARE(rig.CountFrames(16, 1006), 1);
    // The clock write is not a change of settings, so a question about saving must not come up;
    // other boxes are allowed.
    for (const TMessageBoxAnswerer::TSeenBox& box : answerer.Seen())
        QVERIFY(box.text != QStringLiteral("Сохранить настройки?"));
}

void TstQiv::destroyedWithClockWriteQueued()
{
    // The clock write waits behind a poll read the logger holds when the
    // view goes: it is withdrawn with its page and never reaches the
    // logger, neither while the read is held nor once it has ended.
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0401));
    rig.Open();
    rig.view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());

    // The next cycle's first read goes unanswered: the worker holds it
    // until the client's time-out.
    rig.sim.SetSilent(4, 80, true, 1);
    // Earlier cycles may already have sent state reads, so the wait looks for one more than the
    // present count.
    const int stateReads = rig.CountFrames(4, 80);
    QTRY_VERIFY_WITH_TIMEOUT(rig.CountFrames(4, 80) > stateReads,
                             familyrig::LongestPause(TQiv::TMeasWidget::PollPeriodMs) + 5000);

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    const ModbusClientBase::TRequest* clock = rig.view->SettingsWidget()->ClockRequest();
    QTest::mouseClick(rig.Button(QStringLiteral("Уст.время")), Qt::LeftButton);
    // Busy in the client while no frame has gone out means that the request is queued, which is
    // the situation this test needs.
    QTRY_VERIFY(rig.client->IsBusy(clock));
    QCOMPARE(rig.CountFrames(16, 1006), 0);   // queued, not running
    QCOMPARE(rig.CountFrames(4, 80), stateReads + 1);

    // Destroying the view waits for the held read to end.
    rig.top.reset();
    // The view is gone with the top-level widget, and clearing the pointer keeps the rig from
    // touching a destroyed object.
    rig.view = nullptr;
    QVERIFY(!QApplication::overrideCursor());

    // A read queued now is served after anything still queued before it.
    uint32_t clockRegisters = 0;
    // Serves as a fence: it reads the clock registers through the same queue. When it completes, a
    // clock write left in the queue would already have been sent and counted.
    ModbusClientBase::TRequest marker(&clockRegisters, int(sizeof clockRegisters), 3, 1006, 2, 1);
    QCOMPARE(RunRequest(rig.client.get(), &marker, 15000), 0u);
    QCOMPARE(rig.CountFrames(16, 1006), 0);
    QCOMPARE(rig.CountFrames(3, 1006), 1);
    QVERIFY(answerer.Seen().isEmpty());
}

void TstQiv::destroyedWithEditorOpen_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("inWindow");

    // The rows pick text, number and selection rows from different groups, in blocks with and
    // without the CO2 shift, so editors that write through different parts of the page are
    // covered. Some open the view in a window, others without one.
    QTest::newRow("device name") << 0x0501 << kStore3 << QStringLiteral("Наименование прибора") << false;
    QTest::newRow("calibration") << 0x0501 << kStore3 << QStringLiteral("Режим автоматической калибровки датчика SCD")
                                 << true;
    QTest::newRow("record period") << 0x0401 << kStore2 << kPeriodRow << true;
    QTest::newRow("upper threshold") << 0x040C << kAlarm2 << QStringLiteral("Верхний порог сигнализации") << false;
    QTest::newRow("alarm duration") << 0x0505 << kAlarm3 << QStringLiteral("Длительность до нарушения") << true;
    QTest::newRow("rtu address") << 0x0501 << kRtu << QStringLiteral("Сетевой адрес Modbus") << false;
    QTest::newRow("time server") << 0x040C << kNtp << QStringLiteral("Имя сервера времени") << true;
    QTest::newRow("wi-fi name") << 0x0504 << kWifi << QStringLiteral("Название сети для подключения Wi-Fi") << false;
    QTest::newRow("broker port") << 0x0504 << kMqtt << QStringLiteral("Порт для подключения Mqtt") << true;
}

void TstQiv::destroyedWithEditorOpen()
{
    // The editor commits when the focus leaves it, which destroying the
    // view brings about: that must happen while the blocks and the groups
    // it writes through still exist.
    QFETCH(int, type);
    QFETCH(QString, group);
    QFETCH(QString, row);
    QFETCH(bool, inWindow);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, uint16_t(type)));
    if (inWindow)
        rig.OpenInWindow();
    else
        rig.Open();
    rig.view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());
    QTreeWidget* tree = rig.SettingsTree();
    QTreeWidgetItem* item = Row(tree, row, group);
    QVERIFY(item);
    // The value column is where the editor opens; the index is taken while the item exists and
    // stays usable as long as the tree is not rebuilt.
    const QModelIndex index = tree->indexFromItem(item, 1);
    QVERIFY(rig.DestroyWithEditorOpen(tree, index));
}

void TstQiv::destroyedMidExchange_data()
{
    QTest::addColumn<QString>("button"); // empty: the measurement poll
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("reg");
    // The function and register name the exchange that is held, and the button is what starts it.
    // The polling row has no button because the timer sends that read by itself.
    QTest::newRow("poll") << QString() << 4 << 0;
    QTest::newRow("read") << QStringLiteral("Читать") << 3 << 2000;
    QTest::newRow("save") << QStringLiteral("Сохранить") << 16 << 2000;
    QTest::newRow("clock") << QStringLiteral("Уст.время") << 16 << 1006;
}

void TstQiv::destroyedMidExchange()
{
    // The view goes while the worker still fills or sends a page's buffer:
    // the exchange ends unseen, with no message and no write into freed
    // memory.
    QFETCH(QString, button);
    QFETCH(int, function);
    QFETCH(int, reg);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0401));
    rig.OpenInWindow();
    rig.view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());
    // The answer stays on the wire until the view is going.
    rig.sim.Hold(function, reg);
    // In the "read" row one such frame was already logged on opening, so the test waits for the
    // count to grow instead of waiting for a first frame.
    const int framesBefore = rig.CountFrames(uint8_t(function), reg);

    TMessageBoxAnswerer answerer(QMessageBox::No);
    if (!button.isEmpty())
        QTest::mouseClick(rig.Button(button), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(rig.CountFrames(uint8_t(function), reg) > framesBefore, 8000);
    QVERIFY(rig.DestroyMidExchange(function, reg));
    // Leaves time for a late completion to raise a message box, which would then be recorded.
    QTest::qWait(100);
    QVERIFY(answerer.Seen().isEmpty());
}

// Supplies main() with a QApplication, which the widgets need. The moc include below must stay
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstQiv)
#include "tst_qiv.moc"

/*
 * Opens the BT gateway view on a simulated instrument and checks what its trees and tables show,
 * which Modbus frames it sends and which bytes a save leaves in the registers; a few static
 * helpers are checked directly. Sample and factory blocks are built here for the three layouts.
 * TRig::Start loads the simulator and the view reads from it on opening, so images and faults
 * meant for the first reads must be set between the two. Transfers finish while the event loop
 * runs, so a test waits for a visible result before it compares the rest.
 */
#include <QtTest/QtTest>

#include <QtCore/QDateTime>
#include <QtGui/QIcon>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

#include <cstddef>
#include <cstring>
#include <memory>

#include "app/Resources.h"
#include "connection/TWorkWindow.h"
#include "families/IsGwCloud.h"
#include "families/gwbt/GwOptions.h"
#include "families/gwbt/TBtMonitorWidget.h"
#include "families/gwbt/TBtdeviceslistWidget.h"
#include "families/gwbt/TGwbtSettingsBlock.h"
#include "families/gwbt/TGwbtState.h"
#include "families/gwbt/TMainWidget.h"
#include "families/gwbt/TMonitorTree.h"
#include "families/gwbt/TSettingsWidget.h"
#include "settings/TDevInfo.h"
#include "settings/TSystemDefaults.h"
#include "settings/records/TBtDevicesList.h"
#include "settings/items/TBtdeviceslistTable.h"
#include "support/CallbackRecorder.h"
#include "support/DefaultsInUse.h"
#include "support/EagerClient.h"
#include "support/FamilyRig.h"
#include "support/FocusedEditor.h"
#include "support/InstrumentSimulator.h"
#include "support/BtSensorTable.h"
#include "support/MemoryImage.h"
#include "support/MessageBoxAnswerer.h"
#include "widgets/TButton.h"

namespace {

using TLayout = TGwbt::TLayout;

using familyrig::FindButton;
using familyrig::TLink;

// The last hex digit carries the options: 1, 2 and 8 here pick out the three block layouts. None
// of the three has the cloud bit 0x40, so their broker group is the plain form with its port row
// in view.
constexpr uint16_t kRsType = 0x0811;       // BT gateway, RS-485
constexpr uint16_t kEthernetType = 0x0812; // BT gateway, Ethernet
constexpr uint16_t kLteType = 0x0818;      // BT gateway, LTE

// One read or write as the simulator saw it.
struct TFrame
{
    // The Modbus function code: 3 reads holding registers, 4 reads input registers, 16 writes
    // holding registers. The two fields after it count 16-bit registers, so byte lengths have to
    // be halved before they are compared with them.
    int function;
    int first;
    int count;
    // QCOMPARE on two lists of frames needs this to compare them element by element.
    bool operator==(const TFrame& o) const
    {
        return function == o.function && first == o.first && count == o.count;
    }
};

// QtTest finds this through the argument's namespace and prints the first differing frame with it.
// It frees the text with delete[], which is why the result is a qstrdup copy and not a pointer
// into the temporary string.
char* toString(const TFrame& f)
{
    return qstrdup(qPrintable(QStringLiteral("(%1, %2, %3)").arg(f.function).arg(f.first).arg(f.count)));
}

// Keeps the order of the log and drops the time stamps, so that a whole exchange can be compared
// with a literal list. Tests that check timing use the logged frames themselves.
QList<TFrame> Frames(const QList<TLoggedFrame>& log)
{
    QList<TFrame> frames;
    for (const TLoggedFrame& logged : log)
        frames.append(TFrame{logged.Function(), logged.FirstRegister(), logged.Count()});
    return frames;
}

// The exchanges of a whole-block transfer from register 2000, 112 registers
// at most each.
QList<TFrame> BlockFrames(int function, int bytes)
{
    // For the 1108 bytes of the RS-485 block the offsets are 0, 224, 448, 672 and 896: four frames
    // of 112 registers and a last one at register 2448 with (1108 - 896) / 2 = 106. The Ethernet
    // block takes eight frames, the last at 2784 with 24 registers; the LTE block also takes
    // eight, the last with 16.
    QList<TFrame> frames;
    for (int offset = 0; offset < bytes; offset += 224)
        frames.append(TFrame{function, 2000 + offset / 2, qMin(224, bytes - offset) / 2});
    return frames;
}

// Clears the padding and whatever the default constructors set. That matters because a
// default-made record holds factory values, as FactoryBroker relies on, and a sample block must
// differ from those. The cast to void* tells the compiler that overwriting a class with
// initialisers is meant.
template <class T>
void Zero(T& record)
{
    std::memset(static_cast<void*>(&record), 0, sizeof record);
}

// Copies at most width - 1 bytes over a zeroed field, so a terminating zero always remains and a
// longer text is cut. The 15 digits put into a 16-byte field in StateImage just fit. The width
// must be at least 1, since width - 1 is converted to an unsigned size.
void PutText(char* field, int width, const char* text)
{
    std::memset(field, 0, size_t(width));
    std::memcpy(field, text, qMin(size_t(width - 1), std::strlen(text)));
}

// Needs a mac of at least six bytes and a record within the list. The serial number follows from
// the record, 1000 for record 0 and 1029 for record 29, so two records cannot be mistaken for each
// other.
void PutDevice(TBtDevicesList& list, int record, const QByteArray& mac, const char* name, uint16_t zone)
{
    TBtDevice& device = list.devices[record];
    std::memcpy(device.mac, mac.constData(), 6);
    PutText(device.name, int(sizeof device.name), name);
    device.zoneId = zone;
    device.connection = 1;
    device.serialNumber = 1000u + uint32_t(record);
}

// The sensors every sample block lists: record 0 and record 29; record 1
// is free.
void PutSampleDevices(TBtDevicesList& list)
{
    PutDevice(list, 0, QByteArray::fromHex("010203040506"), "Dalmor-WS-HTCPm,15", 7);
    PutDevice(list, 29, QByteArray::fromHex("AABBCCDDEEFF"), "Dalmor-WS-HT,10", 9);
    // WaitForSettings recognises a finished read by this 7 in the silence-timeout row, so both
    // have to change together. It must also stay unlike the factory value 2, by which the reset
    // tests see that the reset has taken place.
    list.silenceTimeout = 7;
}

// None of these five values occurs in the factory line (247, 7, 0, 0, 1), so a reset that left one
// of the fields alone would show in the compared block.
void PutSampleLine(TMbrtuSettings& line)
{
    line.address = 17;
    line.baudCode = 5;
    line.parity = 2;
    line.stopBits = 3;
    line.responseTime = 4;
}

// The broker host field of the sample blocks.
QByteArray SampleHost()
{
    // The text is 11 characters long and replaces exactly 11 zeros, so the field stays 32 bytes.
    // The zero tail counts, because tests compare the whole field and not just the text.
    QByteArray field(32, '\0');
    field.replace(0, 11, "broker.test");
    return field;
}

// A template because the Ethernet and LTE blocks hold the same records under the same member names
// but at different offsets: the broker record begins at byte 172 in the first and at byte 128 in
// the second.
template <class Block>
void PutSamplePublishing(Block& block)
{
    PutText(block.mqttTopic.topic, int(sizeof block.mqttTopic.topic), "plant/gw");
    block.broker.flags = 0x01;
    // Copies as many bytes as the field has, so SampleHost must never return fewer than that.
    std::memcpy(block.broker.host, SampleHost().constData(), sizeof block.broker.host);
    block.broker.port = 1884;
    PutText(block.broker.clientId, int(sizeof block.broker.clientId), "gw7");
    PutText(block.broker.login, int(sizeof block.broker.login), "user7");
    block.broker.publishPeriod = 3;
    block.broker.keepAlive = 30;
    PutText(block.ntp.server, int(sizeof block.ntp.server), "ntp.test");
    block.ntp.utcHours = 3;
    block.ntp.utcMinutes = 0;
    block.ntp.syncPeriod = 120;
    block.ping.address = 0x0101A8C0; // 192.168.1.1
    block.ping.value = 9;
}

// A valid block of each layout with settings unlike the factory ones.
QByteArray SampleBlock(TLayout layout)
{
    // The layout has to fit the device type given to TRig::Start, since the view works out from
    // the type alone how to read the block; TypeOf supplies a matching one.
    QByteArray image;
    switch (layout) {
    case TLayout::Rs: {
        TGwbtSettingsBlock::Rs block;
        Zero(block);
        PutSampleLine(block.mbrtu);
        PutSampleDevices(block.devices);
        image = ImageOf(block);
        break;
    }
    case TLayout::Ethernet: {
        TGwbtSettingsBlock::Ethernet block;
        Zero(block);
        PutSampleLine(block.mbrtu);
        block.mbtcpip.ipAddress = 0x0302010A; // 10.1.2.3
        block.mbtcpip.netMask = 0x0000FFFF;
        block.mbtcpip.gateway = 0xFE02010A;
        block.mbtcpip.dnsServer = 0x0404080A;
        block.mbtcpip.keepAlive = 120;
        PutSamplePublishing(block);
        PutSampleDevices(block.devices);
        image = ImageOf(block);
        break;
    }
    case TLayout::Lte: {
        TGwbtSettingsBlock::Lte block;
        Zero(block);
        PutSamplePublishing(block);
        // A non-zero pattern makes these bytes visible in the comparisons: a save after an edit
        // has to send them back unchanged, while a reset has to leave the 28 zeros that
        // FactoryBlock puts here.
        std::memset(block.reserved, 0x5A, sizeof block.reserved);
        PutSampleDevices(block.devices);
        image = ImageOf(block);
        break;
    }
    }
    // Comes last because the checksum covers everything before it. It is written into the final
    // four bytes of the image, which the block struct already has room for; a test that alters the
    // image afterwards must store it again.
    StoreCrc32Trailer(image);
    return image;
}

// Factory blocks, written out field by field.
QByteArray FactoryLine()
{
    // Five 32-bit words, low byte first. The first two are 247, shown as the Modbus address after
    // a reset, and the code 7, shown as the speed 115200. Together they take 20 bytes, so the next
    // record of a block starts at offset 20.
    return QByteArray::fromHex("F7000000" "07000000" "00000000" "00000000" "01000000");
}

// The broker record "reset" leaves: the configured cloud broker host, or
// while none is configured the host field the gateway holds.
QByteArray FactoryBroker(const QByteArray& heldHost)
{
    QByteArray broker = ImageOf(TBrokerSettings());
    // The held host must be exactly 32 bytes. With any other length replace() would lengthen or
    // shorten the record and shift every field behind it. When a host is configured the
    // default-made record already carries it, and the argument has no effect.
    if (TSystemDefaults::Instance().BrokerHostBytes().isEmpty())
        broker.replace(int(offsetof(TBrokerSettings, host)), 32, heldHost);
    return broker;
}

QByteArray FactoryPublishing(const QByteArray& heldHost)
{
    return ImageOf(TMqttTopic()) + FactoryBroker(heldHost) + ImageOf(TNtpSettings())
           + QByteArray::fromHex("08080808" "05000000");
}

// The 1080 zeros are the 30 empty device records of 36 bytes each; the word behind them is the
// silence timeout of 2 minutes.
QByteArray FactoryDevices()
{
    return QByteArray(1080, '\0') + QByteArray::fromHex("02000000");
}

// The factory block of a layout, as "reset" leaves it on a gateway whose
// broker host field is `heldHost`.
QByteArray FactoryBlock(TLayout layout, const QByteArray& heldHost = SampleHost())
{
    // The parts are joined without the checksum, which WithCrc32Trailer appends. For Ethernet that
    // gives 20 + 24 + 484 + 1084 + 4 = 1616 bytes, for LTE 484 + 28 + 1084 + 4 = 1600, for RS-485
    // 20 + 1084 + 4 = 1108, the sizes BlockSize states.
    switch (layout) {
    case TLayout::Rs:
        return WithCrc32Trailer(FactoryLine() + FactoryDevices());
    case TLayout::Ethernet:
        return WithCrc32Trailer(FactoryLine()
                                + QByteArray::fromHex("C0A800FE" "FFFFFF00" "C0A80001" "08080808" "01000000"
                                                      "3C000000")
                                + FactoryPublishing(heldHost) + FactoryDevices());
    case TLayout::Lte:
        return WithCrc32Trailer(FactoryPublishing(heldHost) + QByteArray(28, '\0') + FactoryDevices());
    }
    return {};
}

// Plain numbers instead of sizeof, so that a block struct which changes its size makes the frame
// and image comparisons fail rather than moving the expectation along with it.
int BlockSize(TLayout layout)
{
    switch (layout) {
    case TLayout::Rs:
        return 1108;
    case TLayout::Ethernet:
        return 1616;
    case TLayout::Lte:
        return 1600;
    }
    return 0;
}

// The reverse of the choice the view makes from the type. It gives one plain type for each layout;
// tests of cloud, Wi-Fi or navigation types pass the number themselves.
uint16_t TypeOf(TLayout layout)
{
    switch (layout) {
    case TLayout::Rs:
        return kRsType;
    case TLayout::Ethernet:
        return kEthernetType;
    case TLayout::Lte:
        return kLteType;
    }
    return 0;
}

TSensorRecord DustSensor()
{
    TSensorRecord s;
    // Fields that are not set below go out as zeros, so the table image is the same on each run.
    std::memset(&s, 0, sizeof s);
    // Temperature, humidity and the dust values are held in tenths: 235 is shown as 23.5, and a
    // pm10 of 100 as 10.0. The CO2 value in `third` is in whole units and is shown as 800.
    s.temperature = 235;
    s.humidity = 456;
    s.third = 800;
    s.pm1 = 12;
    s.pm25 = 25;
    s.pm10 = 100;
    s.battery = 87;
    s.signal = -70;
    const uint8_t mac[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    std::memcpy(s.mac, mac, 6);
    s.type = 8;
    s.serial = 74565;           // registers 0x2345, 0x0001
    s.period = 30;
    s.sinceLast = 12;
    s.idType = 0xFFFF;
    s.cloudState = 9;
    s.updateTime = 1700000000;  // 14.11.2023 22:13 UTC
    return s;
}

TSensorRecord HumiditySensor()
{
    // Starts from the dust sensor, so battery, signal, serial number and times are the same in
    // both; only the fields below tell the two apart.
    TSensorRecord s = DustSensor();
    // 0xFF9C is -100 as a signed 16-bit number, which is -10.0 in tenths. It shows that the sign
    // survives the way through unsigned registers.
    s.temperature = int16_t(0xFF9C); // -10.0
    s.humidity = int16_t(0xFFFF);    // error marker
    s.type = 3;
    return s;
}

QByteArray SampleSensorTable()
{
    // Keyed by record number. A record takes 20 registers, so record 29 starts at input register
    // 580 and the 30 records fill 600.
    QMap<int, TSensorRecord> records;
    records.insert(0, DustSensor());
    // Record 1 has data but no address in the device list: never shown.
    records.insert(1, DustSensor());
    records.insert(29, HumiditySensor());
    return SensorTableImage(records);
}

QByteArray Version(const char* text)
{
    // The version field is 8 bytes, or four registers. A shorter text is padded with zeros, one of
    // eight characters fills the field without a terminator, and a longer one is cut.
    QByteArray version(8, '\0');
    std::memcpy(version.data(), text, qMin<size_t>(8, std::strlen(text)));
    return version;
}

// The gateway's state record with the given link status word.
QByteArray StateImage(uint32_t status)
{
    TGwbtState state;
    Zero(state);
    // A non-zero word, so that it would be noticed if it were taken for the status that follows
    // it.
    state.link.word0 = 0x11223344;
    // Bits 11 and 12 hold the link state, so a caller passes 2u << 11 for a connected gateway and
    // 0 for none.
    state.link.status.status = status;
    PutText(state.link.texts, 16, "356938035643809");
    PutText(state.link.texts + 16, 24, "8970199170733546");
    return ImageOf(state);
}

// A gateway with a navigation module that has a fix: Moscow, 12 satellites.
QByteArray StateWithFix()
{
    TGwbtState state;
    // Takes over the whole record of a connected gateway first and then fills in the navigation
    // part. The order matters, since the copy overwrites all of `state`, including anything set
    // before it.
    std::memcpy(static_cast<void*>(&state), StateImage(2u << 11).constData(), sizeof state);
    state.navigation.flags = TGnssState::DataPresent;
    state.navigation.fixTime = 1700000000;
    // Degrees times ten million: 557558000 is shown as 55.7558.
    state.navigation.latitude = 557558000;
    state.navigation.longitude = 376173000;
    state.navigation.satellites = 12;
    return ImageOf(state);
}

QTreeWidgetItem* FindTitle(QTreeWidget* tree, const QString& title)
{
    // Looks at top-level groups only and compares the whole title. Hidden groups are found too, so
    // a caller that cares has to check isHidden() itself.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == title)
            return tree->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* FindUnder(QTreeWidgetItem* parent, const QString& label)
{
    // Accepts null so that the result of FindTitle or SensorNode can be passed on without a check,
    // which lets a polling test ask for a row before its group exists.
    if (!parent)
        return nullptr;
    // Goes depth first in the order shown, and the parent's own label is not compared. Where a
    // label occurs twice the first one wins, so a row of one sensor has to be looked up under that
    // sensor's node.
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (child->text(0) == label)
            return child;
        if (QTreeWidgetItem* deeper = FindUnder(child, label))
            return deeper;
    }
    return nullptr;
}

QTreeWidgetItem* FindRow(QTreeWidget* tree, const QString& label)
{
    // Group titles themselves are never matched, only what lies below them; FindTitle is for
    // those.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* row = FindUnder(tree->topLevelItem(i), label))
            return row;
    return nullptr;
}

QString Text(QTreeWidget* tree, const QString& label)
{
    QTreeWidgetItem* row = FindRow(tree, label);
    // A missing row gives a marker text instead of an empty one. An expected empty value therefore
    // cannot pass by accident, and a failed comparison names the row that was not found.
    return row ? row->text(1) : QStringLiteral("<no row %1>").arg(label);
}

QStringList Titles(QTreeWidget* tree)
{
    // Leaves out hidden groups, so the list is what a user sees of the settings tree. Where a
    // group must not exist at all, a test walks the tree itself.
    QStringList titles;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (!tree->topLevelItem(i)->isHidden())
            titles.append(tree->topLevelItem(i)->text(0));
    return titles;
}

// Opens the value editor of a row as the user would, lets `fill` set it and
// commits it with Enter.
template <class Editor, class Fill>
bool EditRow(QTreeWidget* tree, const QString& label, Fill fill)
{
    return familyrig::EditItem<Editor>(tree, FindRow(tree, label), fill);
}

struct TRig : familyrig::TFamilyRig<TGwbt::TMainWidget>
{
    // Must run before the view is opened, which starts reading at once. It gives the simulator its
    // four areas: the settings block at 2000, the module version at 1890, the gateway state at
    // 1900, here with no link, and the sensor table in the input registers from 0. Tests replace
    // single images or set faults after it.
    bool Start(TLink link, uint16_t deviceType, const QByteArray& block)
    {
        info.DeviceType = deviceType;
        info.FirmwareVersion = 0x1023;
        info.SerialLow = 5;
        sim.SetHoldingImage(2000, block);
        sim.SetHoldingImage(1890, Version("1.07"));
        sim.SetHoldingImage(1900, StateImage(0));
        sim.SetInputImage(0, SampleSensorTable());
        return StartLink(link);
    }

    // This declaration hides the base's function of the same name, so the call has to name the
    // base class to reach the one that takes a title.
    TWorkWindow* OpenInWindow() { return TFamilyRig::OpenInWindow(QStringLiteral("GW-BT")); }

    QTreeWidget* MonitorTree() const { return view->MonitorWidget()->Tree(); }
    TBtdeviceslistTable* Table() const { return view->DeviceslistWidget()->Table(); }

    // Both pages show the block read at construction.
    bool WaitForSettings(int timeoutMs = 10000) const
    {
        // Works only while the instrument holds a sample block, because it looks for the sample's
        // timeout of 7. Waiting for both pages to be enabled as well makes sure that the read has
        // ended and that clicks and editors will be accepted.
        const auto shown = [this] {
            return Text(SettingsTree(), QStringLiteral("Таймаут молчания датчика, мин")) == QStringLiteral("7")
                   && view->SettingsWidget()->isEnabled() && view->DeviceslistWidget()->isEnabled();
        };
        return familyrig::WaitFor(shown, timeoutMs);
    }
};

// The sensor node titled `title` under the sensor group.
QTreeWidgetItem* SensorNode(QTreeWidget* tree, const QString& title)
{
    // Only direct children of the sensor group are compared, by the full title with its record
    // number. Null comes back while the group or the node is not there, which is normal before the
    // first table read.
    QTreeWidgetItem* group = FindTitle(tree, QStringLiteral("Мониторинг данных"));
    if (!group)
        return nullptr;
    for (int i = 0; i < group->childCount(); ++i)
        if (group->child(i)->text(0) == title)
            return group->child(i);
    return nullptr;
}

QString SensorText(QTreeWidget* tree, const QString& title, const QString& label)
{
    // A node that does not exist yet passes through FindUnder as null and ends as the marker text,
    // so this can be polled from the moment the view opens.
    QTreeWidgetItem* row = FindUnder(SensorNode(tree, title), label);
    return row ? row->text(1) : QStringLiteral("<no row %1 under %2>").arg(label, title);
}

// The number in the title is the record's index in the list, counted from 0: the sample sensors
// sit in the first and the last of the 30 records.
const QString kDustTitle = QStringLiteral("Dalmor-WS-HTCPm (прибор №0)");
const QString kHumidityTitle = QStringLiteral("Dalmor-WS-HT (прибор №29)");
const QString kTemperature = QStringLiteral("Температура, °C");
const QString kSilenceRow = QStringLiteral("Таймаут молчания датчика, мин");
const QString kSaveQuestion = QStringLiteral("Сохранить настройки?");

} // namespace

// Lets the data tables hold these types in their columns and QFETCH take them out again. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TLink)
Q_DECLARE_METATYPE(TGwbt::TLayout)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class TstGwbt : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function, and again for each row of its data table.
    void init();

    void layoutChoice_data();
    void layoutChoice();

    void sensorTableRearrangement_data();
    void sensorTableRearrangement();

    void linkLostState_data();
    void linkLostState();

    void versionShown_data();
    void versionShown();

    void opensOnItsLayout_data();
    void opensOnItsLayout();

    void monitorChain();
    void sensorTableIntoGroups();
    void gatewayState_data();
    void gatewayState();
    void failedTableRead();
    void lostLinkShowsNoFix();
    void stateShownOnlyAfterItsRead();

    void editedSettingsAreSaved_data();
    void editedSettingsAreSaved();

    void resetToFactoryValues_data();
    void resetToFactoryValues();
    void resetKeepsBrokerHost_data();
    void resetKeepsBrokerHost();

    void closeRoad_data();
    void closeRoad();

    void destroyedWithEditorOpen_data();
    void destroyedWithEditorOpen();
};

void TstGwbt::init()
{
    // The expected texts are written with a decimal point and without digit grouping, as in 23.5
    // and 115200. The fixed locale keeps the machine's own from changing them.
    QLocale::setDefault(QLocale::c());
}

void TstGwbt::layoutChoice_data()
{
    // As the rows show, the last digit of the type adds up 1 for RS-485, 2 for Ethernet, 4 for
    // Wi-Fi and 8 for LTE; 0x40 stands for cloud and 0x0100 for navigation. The three bool columns
    // are what the separate predicates return, the last column is the layout chosen from them.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ethernet");
    QTest::addColumn<bool>("lte");
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<TLayout>("layout");

    QTest::newRow("no options") << 0x0810 << false << false << false << TLayout::Rs;
    QTest::newRow("RS-485") << 0x0811 << false << false << false << TLayout::Rs;
    // Wi-Fi has no layout of its own: such a gateway uses the short RS-485 block.
    QTest::newRow("Wi-Fi") << 0x0814 << false << false << false << TLayout::Rs;
    QTest::newRow("Ethernet") << 0x0812 << true << false << false << TLayout::Ethernet;
    QTest::newRow("Ethernet and RS-485") << 0x0813 << true << false << false << TLayout::Ethernet;
    QTest::newRow("LTE") << 0x0818 << false << true << false << TLayout::Lte;
    // 0x1A holds both the 8 and the 2. Both predicates hold, but LTE decides the layout, so the
    // order in which the two are tested matters.
    QTest::newRow("LTE and Ethernet") << 0x081A << true << true << false << TLayout::Lte;
    QTest::newRow("Ethernet, cloud") << 0x0852 << true << false << true << TLayout::Ethernet;
    QTest::newRow("LTE, cloud, navigation") << 0x0958 << false << true << true << TLayout::Lte;
    // The option bits mean nothing outside the gateway family.
    QTest::newRow("logger with LTE") << 0x0448 << false << false << false << TLayout::Rs;
    // This type has the Ethernet bit as well as the cloud bit, and still all three predicates have
    // to refuse it because of its family.
    QTest::newRow("logger with cloud") << 0x0446 << false << false << false << TLayout::Rs;
    QTest::newRow("transmitter with Ethernet") << 0x0C02 << false << false << false << TLayout::Rs;
    QTest::newRow("legacy 0108") << 0x0108 << false << false << false << TLayout::Rs;
}

void TstGwbt::layoutChoice()
{
    QFETCH(int, type);
    QFETCH(bool, ethernet);
    QFETCH(bool, lte);
    QFETCH(bool, cloud);
    QFETCH(TLayout, layout);
    // The functions take the raw bytes of the descriptor. Zeroing it first leaves the device type
    // as the only thing that can influence their answers.
    TDevInfo info{};
    info.DeviceType = uint16_t(type);
    const char* descriptor = reinterpret_cast<const char*>(&info);
    QCOMPARE(TGwbt::IsGwEthernet(descriptor), ethernet);
    QCOMPARE(TGwbt::IsGwLte(descriptor), lte);
    QCOMPARE(IsGwCloud(descriptor), cloud);
    QCOMPARE(int(TGwbt::LayoutOf(descriptor)), int(layout));
}

void TstGwbt::sensorTableRearrangement_data()
{
    QTest::addColumn<QVector<uint16_t>>("registers");
    QTest::addColumn<QByteArray>("rearranged");
    // The registers stay in their order, and within each the low byte comes first: 0x0001 becomes
    // 01 00. This is what lets the record structs be laid over the table on a little-endian
    // machine.
    QTest::newRow("four registers") << QVector<uint16_t>{0x0001, 0x0002, 0x0003, 0x0004}
                                    << QByteArray::fromHex("0100020003000400");
    // A 32-bit value, low register first, reads natively.
    QTest::newRow("32-bit value") << QVector<uint16_t>{0x2345, 0x0001} << QByteArray::fromHex("45230100");
}

void TstGwbt::sensorTableRearrangement()
{
    QFETCH(QVector<uint16_t>, registers);
    QFETCH(QByteArray, rearranged);
    // The buffer as the client lands the registers.
    QByteArray table = RegistersToImage(registers);
    // Works in place, and the length is in bytes, so the four registers of the first row are
    // passed as 8.
    TGwbt::TBtMonitorWidget::RearrangeSensorTable(reinterpret_cast<uint8_t*>(table.data()), int(table.size()));
    QCOMPARE(table.toHex(' '), rearranged.toHex(' '));
}

void TstGwbt::linkLostState_data()
{
    QTest::addColumn<uint32_t>("before");
    QTest::addColumn<uint32_t>("after");
    // Modem state 2, link state 0, MQTT start-up state 2; the rest kept.
    QTest::newRow("all clear") << 0x00000000u << 0x00004002u;
    // With everything set beforehand the result shows which bits are forced: bits 0 and 1 become
    // 2, bits 11 and 12 become 0, bits 13 and 14 become 2. That is (before & ~0x7803) | 0x4002,
    // and for the row below it turns 0x0A5E17FC into 0x0A5E47FE.
    QTest::newRow("all set") << 0xFFFFFFFFu << 0xFFFFC7FEu;
    QTest::newRow("connected, errors kept") << 0x0A5E17FCu << 0x0A5E47FEu;
}

void TstGwbt::linkLostState()
{
    QFETCH(uint32_t, before);
    QFETCH(uint32_t, after);
    TGwbtState state;
    // A fill unlike zero makes a stray write to any other field show up in the comparison at the
    // end.
    std::memset(static_cast<void*>(&state), 0x77, sizeof state);
    state.link.status.status = before;
    // A fix, with every other navigation flag set.
    state.navigation.flags = ~TGnssState::ModuleMissing;
    const QByteArray image = ImageOf(state);
    TGwbt::TBtMonitorWidget::WriteLinkLostState(&state);
    QCOMPARE(state.link.word0, 0u);
    QCOMPARE(QString::number(state.link.status.status, 16), QString::number(after, 16));
    // The navigation module reads as not available, without a fix; its
    // other flags are kept.
    QCOMPARE(QString::number(state.navigation.flags, 16),
             QString::number(~TGnssState::DataPresent, 16));
    // Everything not checked above has to be untouched. The old flags are put back into the copy,
    // and the first 8 bytes, the link word and the status, are left out; what remains must equal
    // the image taken before the call.
    const int flagsAt = int(offsetof(TGwbtState, navigation));
    QByteArray rest = ImageOf(state);
    rest.replace(flagsAt, 4, image.mid(flagsAt, 4));
    QCOMPARE(rest.mid(8), image.mid(8));
}

void TstGwbt::versionShown_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("shown");
    QTest::newRow("version") << QStringLiteral("1.07") << QStringLiteral("1.07");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("timeout") << QStringLiteral("TIMEOUT") << QStringLiteral("Модуль не отвечает");
    // The marker is searched for anywhere in the text, not compared as a whole, and with regard to
    // case, so the lower-case form in the next row passes through as an ordinary version.
    QTest::newRow("timeout inside") << QStringLiteral("xTIMEOUTx") << QStringLiteral("Модуль не отвечает");
    QTest::newRow("lower-case timeout") << QStringLiteral("timeout") << QStringLiteral("timeout");
    QTest::newRow("write error") << QStringLiteral("WR.ERR") << QStringLiteral("Ошибка записи списка");
    QTest::newRow("list error") << QStringLiteral(" LST.ERR") << QStringLiteral("Cписок неверен");
}

void TstGwbt::versionShown()
{
    QFETCH(QString, version);
    QFETCH(QString, shown);
    QCOMPARE(TGwbt::TMonitorTree::VersionShown(version), shown);
}

void TstGwbt::opensOnItsLayout_data()
{
    QTest::addColumn<TLink>("link");
    QTest::addColumn<int>("type");
    QTest::addColumn<TLayout>("layout");
    QTest::addColumn<QStringList>("groups");
    // Unlike the settings groups, of which only the visible ones are listed, these are all the
    // groups the monitor tree may contain, hidden ones included.
    QTest::addColumn<QStringList>("monitorGroups");

    const QString rtu = QStringLiteral("Настройки подключения Modbus Rtu");
    const QString tcp = QStringLiteral("Настройки подключения Modbus Tcp/Ip");
    const QString mqtt = QStringLiteral("Настройки подключения Mqtt");
    const QString cloud = QStringLiteral("Настройки подключения к Dudaruzozid");
    const QString ntp = QStringLiteral("Настройки синхронизации времени");
    const QString addon = QStringLiteral("Дополнительные настройки ВТ");
    const QString identity = QStringLiteral("О приборе");
    const QString modem = QStringLiteral("Состояние модема");
    const QString sensors = QStringLiteral("Мониторинг данных");

    QTest::newRow("tcp RS-485") << TLink::Tcp << 0x0811 << TLayout::Rs << QStringList{rtu, addon}
                                << QStringList{identity, sensors};
    QTest::newRow("tcp no options") << TLink::Tcp << 0x0810 << TLayout::Rs << QStringList{rtu, addon}
                                    << QStringList{identity, sensors};
    // The one case where the short block goes with a modem group: the settings follow the layout,
    // the monitor follows the options of the type.
    QTest::newRow("tcp Wi-Fi") << TLink::Tcp << 0x0814 << TLayout::Rs << QStringList{rtu, addon}
                               << QStringList{identity, modem, sensors};
    QTest::newRow("tcp Ethernet") << TLink::Tcp << 0x0812 << TLayout::Ethernet
                                  << QStringList{rtu, tcp, mqtt, ntp, addon} << QStringList{identity, sensors};
    // The cloud option replaces the title of the broker group and leaves the block layout as it
    // was.
    QTest::newRow("tcp Ethernet, cloud") << TLink::Tcp << 0x0852 << TLayout::Ethernet
                                         << QStringList{rtu, tcp, cloud, ntp, addon}
                                         << QStringList{identity, sensors};
    // Although the type has Ethernet too, the LTE layout carries neither a serial line nor network
    // settings, so both of those groups are gone.
    QTest::newRow("tcp LTE and Ethernet") << TLink::Tcp << 0x081A << TLayout::Lte << QStringList{mqtt, ntp, addon}
                                          << QStringList{identity, modem, sensors};
    QTest::newRow("rtu LTE, cloud") << TLink::Rtu << 0x0858 << TLayout::Lte << QStringList{cloud, ntp, addon}
                                    << QStringList{identity, modem, sensors};
}

void TstGwbt::opensOnItsLayout()
{
    QFETCH(TLink, link);
    QFETCH(int, type);
    QFETCH(TLayout, layout);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, monitorGroups);

    TRig rig;
    QVERIFY(rig.Start(link, uint16_t(type), SampleBlock(layout)));
    TGwbt::TMainWidget* view = rig.Open();

    // The window code sees the view through its meta object, and the name includes the namespace
    // only if the class has its own Q_OBJECT.
    QCOMPARE(QString(view->metaObject()->className()), QStringLiteral("TGwbt::TMainWidget"));
    QCOMPARE(view->count(), 3);
    QCOMPARE(view->tabText(0), QStringLiteral("Монитор"));
    QCOMPARE(view->tabText(1), QStringLiteral("Настройки"));
    QCOMPARE(view->tabText(2), QStringLiteral("Список приборов"));
    QCOMPARE(view->minimumSize(), QSize(950, 400));
    QCOMPARE(view->DeviceNames().size(), 19);
    QCOMPARE(view->DeviceNames().first(), QStringLiteral("Неизвестно"));
    QCOMPARE(view->DeviceNames().at(18), QStringLiteral("Dalmor-WS-HTCPm10"));

    QVERIFY(rig.WaitForSettings());

    // The module version first, then the block in exchanges of 112
    // registers at most.
    QList<TFrame> expected{TFrame{3, 1890, 4}};
    expected += BlockFrames(3, BlockSize(layout));
    // Only the start of the log is compared, because the monitor goes on polling and adds frames
    // behind these.
    QCOMPARE(Frames(rig.sim.Log()).mid(0, expected.size()), expected);

    QCOMPARE(Titles(rig.SettingsTree()), groups);
    QCOMPARE(Text(rig.SettingsTree(), kSilenceRow), QStringLiteral("7"));
    if (layout != TLayout::Lte)
        QCOMPARE(Text(rig.SettingsTree(), QStringLiteral("Сетевой адрес Modbus")), QStringLiteral("17"));
    if (layout == TLayout::Ethernet)
        QCOMPARE(Text(rig.SettingsTree(), QStringLiteral("Сетевой IP-адрес")), QStringLiteral("10.1.2.3"));
    // The port row is looked for only where the block has a broker record and the group is in its
    // plain form.
    if (!groups.contains(QStringLiteral("Настройки подключения к Dudaruzozid")) && layout != TLayout::Rs)
        QCOMPARE(Text(rig.SettingsTree(), QStringLiteral("Порт для подключения Mqtt")), QStringLiteral("1884"));

    // The read made by the settings page shows on the device-list page too.
    TBtdeviceslistTable* table = rig.Table();
    // The table keeps a row for each of the 30 records and hides the free ones, so adding a sensor
    // means showing a row. RowOfRecord gives a record's row; the two numbers must not be taken for
    // equal.
    QVERIFY(!table->isRowHidden(table->RowOfRecord(0)));
    QVERIFY(!table->isRowHidden(table->RowOfRecord(29)));
    QVERIFY(table->isRowHidden(table->RowOfRecord(1)));
    QCOMPARE(table->isColumnHidden(TBtdeviceslistTable::ZoneColumn), layout == TLayout::Rs);

    // "Добавить" stands first in the button row and opens the first free
    // record, without changing the block.
    auto* buttons = view->DeviceslistWidget()->findChild<QHBoxLayout*>();
    QVERIFY(buttons);
    TButton* add = FindButton(view->DeviceslistWidget(), QStringLiteral("Добавить"));
    QVERIFY(add);
    QCOMPARE(buttons->itemAt(0)->widget(), static_cast<QWidget*>(add));
    // The page has to be the current one, or its button and the editor it opens would not be
    // visible to the click.
    view->setCurrentIndex(2);
    QTest::mouseClick(add, Qt::LeftButton);
    QTRY_VERIFY(!table->isRowHidden(table->RowOfRecord(1)));
    QVERIFY(!rig.Modified());
    // The view is destroyed below with that editor still open: it commits
    // through the table while the blocks and model names still exist.

    // Groups that do not apply are not there at all.
    QTreeWidget* monitor = rig.MonitorTree();
    QStringList monitorTitles;
    for (int i = 0; i < monitor->topLevelItemCount(); ++i)
        monitorTitles.append(monitor->topLevelItem(i)->text(0));
    QCOMPARE(monitorTitles, monitorGroups);
    QCOMPARE(monitor->columnCount(), 4);
    QCOMPARE(monitor->headerItem()->text(2), QStringLiteral("Тип данных"));
    QCOMPARE(monitor->headerItem()->text(3), QStringLiteral("Адрес Input-регистра"));
    QVERIFY(FindUnder(FindTitle(monitor, QStringLiteral("О приборе")),
                      QStringLiteral("Версия встроенного ПО BT-модуля")));
}

void TstGwbt::monitorChain()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, kEthernetType, SampleBlock(TLayout::Ethernet)));
    // The module does not answer its version: polling starts all the same.
    rig.sim.SetException(3, 1890, 4);
    rig.Open();

    // The settings page reads its block over the same link at the same time, and those frames may
    // fall between the monitor's. Leaving out function 3 from register 2000 up keeps the indexes
    // used below stable.
    const auto monitorFrames = [&rig] {
        QList<TLoggedFrame> frames;
        for (const TLoggedFrame& logged : rig.sim.Log())
            if (!(logged.Function() == 3 && logged.FirstRegister() >= 2000))
                frames.append(logged);
        return frames;
    };
    // The version, a whole cycle, and the start of the next.
    QTRY_VERIFY_WITH_TIMEOUT(monitorFrames().size() >= 9, 20000);
    // A copy taken once, since polling goes on and the log grows while the checks run.
    const QList<TLoggedFrame> log = monitorFrames();
    // Index 0 is the version, 1 to 6 the sensor table of 5 * 112 + 40 = 600 registers, 7 the
    // gateway state, and 8 the first read of the next cycle. The gaps below refer to these
    // positions.
    const QList<TFrame> expected{{3, 1890, 4},  {4, 0, 112},   {4, 112, 112}, {4, 224, 112}, {4, 336, 112},
                                 {4, 448, 112}, {4, 560, 40},  {3, 1900, 72}, {4, 0, 112}};
    QCOMPARE(Frames(log).mid(0, 9), expected);

    // Polling starts a period after the version's answer, and each cycle a
    // period after the answer that ended the previous one (each request came
    // before its answer); the reads of a cycle follow each other at once.
    constexpr int period = TGwbt::TBtMonitorWidget::PollPeriodMs;
    const qint64 shortest = familyrig::ShortestPause(period);
    const qint64 longest = familyrig::LongestPause(period);
    const auto gap = [&log](int from, int to) { return log.at(to).msecs - log.at(from).msecs; };
    QVERIFY2(gap(0, 1) >= shortest && gap(0, 1) <= longest, qPrintable(QString::number(gap(0, 1))));
    // Covers the gaps from frame 1 to frame 7, the table reads and the state read after them.
    // Waiting for a timer between them would make a gap at least as long as the shortest pause.
    for (int k = 1; k < 7; ++k)
        QVERIFY2(gap(k, k + 1) < shortest, qPrintable(QStringLiteral("%1: %2").arg(k).arg(gap(k, k + 1))));
    QVERIFY2(gap(7, 8) >= shortest && gap(7, 8) <= longest, qPrintable(QString::number(gap(7, 8))));

    // The version is never asked again, and its row stays empty.
    QCOMPARE(rig.CountFrames(3, 1890), 1);
    QTreeWidgetItem* version = FindRow(rig.MonitorTree(), QStringLiteral("Версия встроенного ПО BT-модуля"));
    QVERIFY(version);
    QCOMPARE(version->text(1), QString());
    QVERIFY(SensorNode(rig.MonitorTree(), kDustTitle));
}

void TstGwbt::sensorTableIntoGroups()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, kRsType, SampleBlock(TLayout::Rs)));
    rig.Open();
    QTreeWidget* tree = rig.MonitorTree();
    QTreeWidgetItem* group = FindTitle(tree, QStringLiteral("Мониторинг данных"));
    QVERIFY(group);

    // Values in tenths are padded to five characters, hence the space in front here and none
    // before -10.0. Only this first value is waited for: the others come from the same table read
    // and can be compared at once.
    QTRY_COMPARE_WITH_TIMEOUT(SensorText(tree, kDustTitle, kTemperature), QStringLiteral(" 23.5"), 10000);
    QCOMPARE(SensorNode(tree, kDustTitle)->text(1), QStringLiteral("на связи"));
    QCOMPARE(SensorText(tree, kDustTitle, QStringLiteral("Относительная влажность, %")), QStringLiteral(" 45.6"));
    QCOMPARE(SensorText(tree, kDustTitle, QStringLiteral("Концентрация углекислого газа CO2, ppm")),
             QStringLiteral("800"));
    QCOMPARE(SensorText(tree, kDustTitle, QStringLiteral("Концентрация частиц пыли до 10мкм, μg/m3")),
             QStringLiteral(" 10.0"));
    QCOMPARE(SensorText(tree, kDustTitle, QStringLiteral("Уровень сигнала, dBm")), QStringLiteral("-70"));
    QCOMPARE(SensorText(tree, kDustTitle, QStringLiteral("Mac-адрес устройства")),
             QStringLiteral("01:02:03:04:05:06"));
    // 32-bit values span two registers, the low one first.
    QCOMPARE(SensorText(tree, kDustTitle, QStringLiteral("Серийный номер")), QStringLiteral("74565"));
    QCOMPARE(SensorText(tree, kDustTitle, QStringLiteral("Время обновления данных")),
             QStringLiteral("14.11.2023 22:13"));
    QCOMPARE(SensorText(tree, kDustTitle, QStringLiteral("Состояние передачи данных в облако")),
             QStringLiteral("Успешно"));

    // The last record, with its register addresses and error markers.
    QCOMPARE(SensorText(tree, kHumidityTitle, kTemperature), QStringLiteral("-10.0"));
    QTreeWidgetItem* temperature = FindUnder(SensorNode(tree, kHumidityTitle), kTemperature);
    QVERIFY(temperature);
    // The column shows the input register of the value: record 29 times 20 registers, with the
    // temperature first in the record.
    QCOMPARE(temperature->text(3), QStringLiteral("580"));
    QCOMPARE(SensorText(tree, kHumidityTitle, QStringLiteral("Относительная влажность, %")),
             QStringLiteral("Ошибка"));

    // Only the listed sensors show, though record 1 has data too.
    int shown = 0;
    // Counts visible nodes only, because nodes of unlisted records may exist as long as they are
    // hidden.
    for (int i = 0; i < group->childCount(); ++i)
        shown += group->child(i)->isHidden() ? 0 : 1;
    QCOMPARE(shown, 2);

    // The version row shows the module's version text.
    QCOMPARE(Text(tree, QStringLiteral("Версия встроенного ПО BT-модуля")), QStringLiteral("1.07"));

    // The sensors are shown from the next table read: a sensor the gateway
    // stops reporting shows "no data" at the next refresh.
    rig.sim.SetInputImage(0, SensorTableImage({{0, DustSensor()}}));
    QTRY_COMPARE_WITH_TIMEOUT(SensorNode(tree, kHumidityTitle)->text(1), QStringLiteral("нет данных"), 10000);
    QCOMPARE(SensorNode(tree, kDustTitle)->text(1), QStringLiteral("на связи"));
}

void TstGwbt::gatewayState_data()
{
    QTest::addColumn<bool>("stateFails");
    QTest::addColumn<QString>("link");
    // Link state 2 (connected), modem started.
    QTest::newRow("state read") << false << QStringLiteral("на связи");
    QTest::newRow("state read fails") << true << QStringLiteral("нет связи");
}

void TstGwbt::gatewayState()
{
    QFETCH(bool, stateFails);
    QFETCH(QString, link);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, kLteType, SampleBlock(TLayout::Lte)));
    // Replaces the state without a link that Start loaded. It has to be in place before the view
    // opens.
    rig.sim.SetHoldingImage(1900, StateImage(2u << 11));
    if (stateFails)
        rig.sim.SetException(3, 1900, 4);
    rig.Open();
    QTreeWidget* tree = rig.MonitorTree();
    QTreeWidgetItem* modem = FindTitle(tree, QStringLiteral("Состояние модема"));
    QVERIFY(modem);

    // The sensors are refreshed either way, without any link error.
    QTRY_COMPARE_WITH_TIMEOUT(SensorText(tree, kDustTitle, kTemperature), QStringLiteral(" 23.5"), 10000);
    // Compared without another wait, which relies on the sensors being shown only once the state
    // read of the same cycle has ended, with an answer or with an error.
    QCOMPARE(modem->text(1), link);
    QCOMPARE(FindTitle(tree, QStringLiteral("О приборе"))->text(1), QString());
    QCOMPARE(FindTitle(tree, QStringLiteral("Мониторинг данных"))->text(1), QString());
    QTreeWidgetItem* modemRow = FindUnder(modem, QStringLiteral("Состояние инициализации модема"));
    QVERIFY(modemRow);
    // A lost link reads as a modem that is not applicable.
    QCOMPARE(modemRow->isHidden(), stateFails);
    // One read only: a refused state read is left alone until the next cycle.
    QCOMPARE(rig.CountFrames(3, 1900), 1);
}

void TstGwbt::failedTableRead()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, kRsType, SampleBlock(TLayout::Rs)));
    // The third exchange of the table read fails.
    rig.sim.SetException(4, 224, 4);
    rig.Open();
    QTreeWidget* tree = rig.MonitorTree();
    QTreeWidgetItem* identity = FindTitle(tree, QStringLiteral("О приборе"));
    QTreeWidgetItem* sensors = FindTitle(tree, QStringLiteral("Мониторинг данных"));

    QTRY_COMPARE_WITH_TIMEOUT(sensors->text(1), QStringLiteral("Ошибка связи"), 10000);
    QCOMPARE(identity->text(1), QStringLiteral("Ошибка связи"));
    // No flags at all means a greyed-out row: old values stay readable but are marked as not
    // current.
    QCOMPARE(identity->child(0)->flags(), Qt::ItemFlags());
    QVERIFY(!SensorNode(tree, kDustTitle) || SensorNode(tree, kDustTitle)->isHidden());
    // No state read in that cycle.
    QCOMPARE(rig.CountFrames(4, 224), 1);
    QCOMPARE(rig.CountFrames(3, 1900), 0);

    // The next cycle recovers.
    rig.sim.ClearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(SensorText(tree, kDustTitle, kTemperature), QStringLiteral(" 23.5"), 10000);
    QCOMPARE(identity->text(1), QString());
    QVERIFY(identity->child(0)->flags() & Qt::ItemIsEnabled);
    // Only the cycle that recovered got as far as the state read.
    QCOMPARE(rig.CountFrames(3, 1900), 1);
}

void TstGwbt::lostLinkShowsNoFix()
{
    TRig rig;
    // 0x0100 adds the navigation option to the LTE type, which gives the monitor its navigation
    // group; the block layout stays the LTE one.
    QVERIFY(rig.Start(TLink::Tcp, kLteType | 0x0100, SampleBlock(TLayout::Lte)));
    rig.sim.SetHoldingImage(1900, StateWithFix());
    rig.Open();
    QTreeWidget* tree = rig.MonitorTree();
    QTreeWidgetItem* navigation = FindTitle(tree, QStringLiteral("Состояние навигации"));
    QVERIFY(navigation);
    QTreeWidgetItem* latitude = FindUnder(navigation, QStringLiteral("Широта"));
    QVERIFY(latitude);
    // Icons have no comparison of their own, so both sides are drawn at 16 pixels and compared as
    // images.
    const QImage online = QIcon(QStringLiteral(":/qrc/icons/online.png")).pixmap(16).toImage();
    const QImage offline = QIcon(QStringLiteral(":/qrc/icons/offline.png")).pixmap(16).toImage();

    QTRY_COMPARE_WITH_TIMEOUT(latitude->text(1), QStringLiteral("55.7558"), 10000);
    QVERIFY(!latitude->isHidden());
    QCOMPARE(navigation->text(1), QStringLiteral("Модуль навигации на связи"));
    QCOMPARE(navigation->icon(1).pixmap(16).toImage(), online);

    // The gateway stops answering its state read; its sensors still come.
    rig.sim.SetException(3, 1900, 4);
    // Counted after the fault is set, so a read beyond this number is one that was refused.
    // Waiting for the text as well makes sure that its failure has reached the tree.
    const int reads = rig.CountFrames(3, 1900);
    QTRY_VERIFY_WITH_TIMEOUT(rig.CountFrames(3, 1900) > reads
                                 && FindTitle(tree, QStringLiteral("Состояние модема"))->text(1)
                                        == QStringLiteral("нет связи"),
                             10000);
    QCOMPARE(navigation->text(1), QStringLiteral("Модуль навигации не доступен"));
    QCOMPARE(navigation->icon(1).pixmap(16).toImage(), offline);
    // The old position must not stay in view as if it were current, so each row that depends on a
    // fix is hidden, while the group itself stays with its offline icon.
    for (const QString& row : {QStringLiteral("Зафиксированное время в формате UTC"), QStringLiteral("Широта"),
                               QStringLiteral("Долгота"), QStringLiteral("Качество решения"),
                               QStringLiteral("Число используемых спутников для расчета"), QStringLiteral("Курс")})
        QVERIFY2(FindUnder(navigation, row)->isHidden(), qPrintable(row));
    QCOMPARE(SensorText(tree, kDustTitle, kTemperature), QStringLiteral(" 23.5"));

    // The next good state read shows the fix again.
    rig.sim.ClearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(navigation->text(1), QStringLiteral("Модуль навигации на связи"), 10000);
    QVERIFY(!latitude->isHidden());
    QCOMPARE(latitude->text(1), QStringLiteral("55.7558"));
}

void TstGwbt::stateShownOnlyAfterItsRead()
{
    // This test builds the page alone, without a rig to prepare the application, so the icons
    // compiled into the program are registered here.
    InitResources();
    TEagerClient client;
    client.SetImage(1900, StateWithFix());
    TDevInfo info{};
    info.DeviceType = kLteType | 0x0100;
    TBtDevicesList devices{};
    QStringList names{QStringLiteral("Неизвестно")};
    // The page is given pointers to the client, the descriptor, the device list and the names. It
    // is declared after them and so is destroyed before them.
    TGwbt::TBtMonitorWidget page(&client, reinterpret_cast<const char*>(&info), &devices, &names, nullptr);
    const QList<ModbusClientBase::TRequest*> requests = page.Requests();
    // The order is table, version, state, and the indexes below depend on it.
    QCOMPARE(requests.size(), 3);
    ModbusClientBase::TRequest* table = requests.at(0);
    ModbusClientBase::TRequest* version = requests.at(1);
    ModbusClientBase::TRequest* state = requests.at(2);
    QCOMPARE(state->startRegister, uint16_t(1900));
    client.Watch(requests);
    TCallbackRecorder& recorder = client.Completions();
    QTreeWidgetItem* navigation = FindTitle(page.Tree(), QStringLiteral("Состояние навигации"));
    QVERIFY(navigation);
    QTreeWidgetItem* latitude = FindUnder(navigation, QStringLiteral("Широта"));
    QVERIFY(latitude);

    // The version read comes first in the chain. The timer slot is then called by hand, which
    // starts a polling cycle without waiting for the period.
    QVERIFY(recorder.WaitFor(version));
    page.OnMonitorPollingTimer();
    // The table read has completed and the state read is queued, its buffer
    // already filled: nothing of it is shown yet.
    QVERIFY(recorder.WaitFor(table));
    // Showing the state at this point would mean reading a buffer that a transfer still owns; with
    // a real link it could be half old and half new.
    QCOMPARE(navigation->text(1), QString());
    QCOMPARE(latitude->text(1), QString());
    QVERIFY(recorder.WaitFor(state));
    QCOMPARE(navigation->text(1), QStringLiteral("Модуль навигации на связи"));
    QCOMPARE(latitude->text(1), QStringLiteral("55.7558"));
}

void TstGwbt::editedSettingsAreSaved_data()
{
    QTest::addColumn<TLink>("link");
    QTest::addColumn<TLayout>("layout");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("fromDeviceList");

    // The timeout is the word before the checksum: 20 bytes of line settings and 1080 of device
    // records, so 1100 in a block of 1108.
    QTest::newRow("RS-485 silence timeout") << TLink::Tcp << TLayout::Rs << kSilenceRow << 9 << 1100 << false;
    // The broker record starts at byte 172, after 20 bytes of line, 24 of network and 128 of
    // topic. The port lies behind 4 bytes of flags and the 32-byte host: 172 + 36 = 208.
    QTest::newRow("Ethernet broker port, saved from the device list")
        << TLink::Tcp << TLayout::Ethernet << QStringLiteral("Порт для подключения Mqtt") << 8883 << 208 << true;
    // Publishing comes first in the LTE block and takes 484 bytes, of which the last 8 are the
    // ping record. The sync period is the word before that, at 472.
    QTest::newRow("LTE time sync period") << TLink::Tcp << TLayout::Lte
                                          << QStringLiteral("Период синхронизации, мин") << 90 << 472 << false;
    // The address is the first word of the block. The edit is made on one page and saved from the
    // other, which works only because both share a single working copy.
    QTest::newRow("rtu RS-485 address, saved from the device list")
        << TLink::Rtu << TLayout::Rs << QStringLiteral("Сетевой адрес Modbus") << 42 << 0 << true;
}

void TstGwbt::editedSettingsAreSaved()
{
    QFETCH(TLink, link);
    QFETCH(TLayout, layout);
    QFETCH(QString, row);
    QFETCH(int, value);
    QFETCH(int, offset);
    QFETCH(bool, fromDeviceList);

    TRig rig;
    QVERIFY(rig.Start(link, TypeOf(layout), SampleBlock(layout)));
    TGwbt::TMainWidget* view = rig.Open();
    view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());
    QVERIFY(!rig.Modified());

    QVERIFY(EditRow<QSpinBox>(rig.SettingsTree(), row, [value](QSpinBox* s) { s->setValue(value); }));
    QCOMPARE(Text(rig.SettingsTree(), row), QString::number(value));
    QVERIFY(rig.Modified());

    // The instrument holds its answer to the save's first frame while the
    // pages are watched, and answers at once a frame that comes after that.
    rig.sim.Hold(16, 2000);
    QWidget* savingPage = fromDeviceList ? static_cast<QWidget*>(view->DeviceslistWidget())
                                         : static_cast<QWidget*>(view->SettingsWidget());
    view->setCurrentWidget(savingPage);
    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(FindButton(savingPage, QStringLiteral("Сохранить")), Qt::LeftButton);
    // Both settings pages wait for the transfer; the monitor does not.
    QTRY_VERIFY(!view->SettingsWidget()->isEnabled() && !view->DeviceslistWidget()->isEnabled());
    QVERIFY(view->MonitorWidget()->isEnabled());
    // The save cannot finish until this is done, so it has to come before the wait for the message
    // box.
    rig.sim.Release(16, 2000);

    QVERIFY(answerer.WaitForBoxes(1, 10000));
    QCOMPARE(answerer.Seen().first().text, QStringLiteral("Настройки сохранены"));

    // The whole block went, edited field and valid trailer, in exchanges of
    // 112 registers at most.
    QByteArray expected = SampleBlock(layout);
    // The edited fields are 32-bit words, low byte first: port 8883 becomes B3 22 00 00. The
    // checksum has to be stored again afterwards, since the one from the sample no longer fits.
    expected.replace(offset, 4, LeUint32(uint32_t(value)));
    StoreCrc32Trailer(expected);
    QCOMPARE(rig.sim.HoldingImage(2000, expected.size()).toHex(' '), expected.toHex(' '));
    QList<TFrame> writes;
    // The log also holds reads of the block and the monitor's polling. Only writes are kept, in
    // the order they were sent.
    for (const TFrame& frame : Frames(rig.sim.Log()))
        if (frame.function == 16)
            writes.append(frame);
    QCOMPARE(writes, BlockFrames(16, BlockSize(layout)));

    QTRY_VERIFY(view->SettingsWidget()->isEnabled() && view->DeviceslistWidget()->isEnabled());
    // After a good save the written block counts as the instrument's, so closing the view now
    // would ask nothing.
    QVERIFY(!rig.Modified());
}

void TstGwbt::resetToFactoryValues_data()
{
    QTest::addColumn<TLayout>("layout");
    QTest::addColumn<bool>("instrumentHoldsFactory");
    QTest::newRow("RS-485") << TLayout::Rs << false;
    QTest::newRow("Ethernet") << TLayout::Ethernet << false;
    QTest::newRow("LTE") << TLayout::Lte << false;
    // The other layouts' blocks change too.
    QTest::newRow("RS-485 already at factory values") << TLayout::Rs << true;
}

void TstGwbt::resetToFactoryValues()
{
    QFETCH(TLayout, layout);
    QFETCH(bool, instrumentHoldsFactory);

    TRig rig;
    // The factory block is made with the sample's host as the held one, its default argument; for
    // the RS-485 layout, the only one used this way, there is no broker record and the host plays
    // no part.
    QByteArray onInstrument = instrumentHoldsFactory ? FactoryBlock(layout) : SampleBlock(layout);
    QVERIFY(rig.Start(TLink::Tcp, TypeOf(layout), onInstrument));
    TGwbt::TMainWidget* view = rig.Open();
    view->setCurrentIndex(2);
    // WaitForSettings cannot be used here, because an instrument that already holds factory values
    // shows 2 and never the 7 it looks for.
    const QString timeoutShown = instrumentHoldsFactory ? QStringLiteral("2") : QStringLiteral("7");
    QTRY_COMPARE_WITH_TIMEOUT(Text(rig.SettingsTree(), kSilenceRow), timeoutShown, 10000);
    QTRY_VERIFY(view->DeviceslistWidget()->isEnabled());

    // Reset from the device-list page: both pages show the factory values.
    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    // Meant for the question about the reset. The later box that reports the save gets the Ok
    // given to the constructor.
    answerer.Answer(QMessageBox::Yes);
    QTest::mouseClick(FindButton(view->DeviceslistWidget(), QStringLiteral("Сбросить")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(1));
    QCOMPARE(answerer.Seen().first().text, QStringLiteral("Сбросить настройки на всех вкладках?"));
    // Only the working copies change; even a gateway that held the factory
    // values has something to save, since every layout's block was reset.
    QTRY_VERIFY(rig.Modified());
    QCOMPARE(Text(rig.SettingsTree(), kSilenceRow), QStringLiteral("2"));
    if (layout != TLayout::Lte) {
        QCOMPARE(Text(rig.SettingsTree(), QStringLiteral("Сетевой адрес Modbus")), QStringLiteral("247"));
        QCOMPARE(Text(rig.SettingsTree(), QStringLiteral("Скорость ")), QStringLiteral("115200"));
    }
    if (layout == TLayout::Ethernet)
        QCOMPARE(Text(rig.SettingsTree(), QStringLiteral("Сетевой IP-адрес")), QStringLiteral("192.168.0.254"));
    if (layout != TLayout::Rs)
        QCOMPARE(Text(rig.SettingsTree(), QStringLiteral("Порт для подключения Mqtt")), QStringLiteral("1883"));
    TBtdeviceslistTable* table = rig.Table();
    // An empty record hides its row, so after a reset no row of the device table is left in sight.
    for (int record = 0; record < 30; ++record)
        QVERIFY(table->isRowHidden(table->RowOfRecord(record)));

    // Nothing reached the instrument.
    QCOMPARE(rig.CountFrames(16), 0);

    QTest::mouseClick(FindButton(view->DeviceslistWidget(), QStringLiteral("Сохранить")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(2, 10000));
    QCOMPARE(answerer.Seen().at(1).text, QStringLiteral("Настройки сохранены"));
    const QByteArray expected = FactoryBlock(layout);
    // Checks the hand-written factory bytes before they are used: with a wrong length the
    // comparison below would read a wrong part of the registers.
    QCOMPARE(expected.size(), BlockSize(layout));
    QCOMPARE(rig.sim.HoldingImage(2000, expected.size()).toHex(' '), expected.toHex(' '));
}

void TstGwbt::resetKeepsBrokerHost_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<TLayout>("layout");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("host"); // the host field on the gateway after the save

    const QByteArray configured("[Defaults]\nBrokerHost=mqtt.plant.test\n");
    QByteArray configuredHost(32, '\0');
    // The name is 15 characters long and replaces as many zeros, so the field keeps its 32 bytes.
    configuredHost.replace(0, 15, "mqtt.plant.test");
    QTest::newRow("cloud Ethernet, no broker configured") << 0x0852 << TLayout::Ethernet << QByteArray()
                                                          << SampleHost();
    QTest::newRow("cloud LTE, no broker configured") << 0x0858 << TLayout::Lte << QByteArray() << SampleHost();
    QTest::newRow("cloud Ethernet, broker in defaults.ini") << 0x0852 << TLayout::Ethernet << configured
                                                            << configuredHost;
    QTest::newRow("cloud LTE, broker in defaults.ini") << 0x0858 << TLayout::Lte << configured << configuredHost;
}

void TstGwbt::resetKeepsBrokerHost()
{
    QFETCH(int, type);
    QFETCH(TLayout, layout);
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, host);
    // Set up before the rig and the view, so that the factory values are made with these defaults.
    // Being declared first, it also outlives them both.
    TDefaultsInUse defaults(ini);
    QVERIFY(defaults.IsValid());

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, uint16_t(type), SampleBlock(layout)));
    TGwbt::TMainWidget* view = rig.Open();
    view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());
    // The cloud form has no host row.
    QVERIFY(!FindRow(rig.SettingsTree(), QStringLiteral("Адрес брокера Mqtt"))
            || FindRow(rig.SettingsTree(), QStringLiteral("Адрес брокера Mqtt"))->isHidden());

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    answerer.Answer(QMessageBox::Yes);
    QTest::mouseClick(FindButton(view->SettingsWidget(), QStringLiteral("Сбросить")), Qt::LeftButton);
    // The reset shows in the tree only after the question has been answered. Saving before that
    // would send the block that was read.
    QTRY_COMPARE(Text(rig.SettingsTree(), kSilenceRow), QStringLiteral("2"));
    QTest::mouseClick(FindButton(view->SettingsWidget(), QStringLiteral("Сохранить")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(2, 10000));
    QCOMPARE(answerer.Seen().at(1).text, QStringLiteral("Настройки сохранены"));

    // The host lies 4 bytes into the broker record: at 172 + 4 = 176 in the Ethernet block and at
    // 128 + 4 = 132 in the LTE block.
    const int hostAt = (layout == TLayout::Lte ? int(offsetof(TGwbtSettingsBlock::Lte, broker))
                                               : int(offsetof(TGwbtSettingsBlock::Ethernet, broker)))
                       + int(offsetof(TBrokerSettings, host));
    const QByteArray written = rig.sim.HoldingImage(2000, BlockSize(layout));
    // Compared on its own first, so that a failure points at the host and not just at some byte of
    // the whole block.
    QCOMPARE(written.mid(hostAt, 32).toHex(' '), host.toHex(' '));
    // The expected host is put in explicitly, whichever one FactoryBlock chose. It has the same 32
    // bytes, so nothing moves, and the checksum is made anew.
    QByteArray expected = FactoryBlock(layout);
    expected.replace(hostAt, 32, host);
    StoreCrc32Trailer(expected);
    QCOMPARE(written.toHex(' '), expected.toHex(' '));
}

void TstGwbt::closeRoad_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("savingPage"); // tab of the page expected to save, -1 none
    QTest::addColumn<bool>("leftOpen");  // the value typed, its editor never confirmed

    QTest::newRow("clean read") << false << 0 << QMessageBox::NoButton << -1 << false;
    // The monitor has nothing to save, so on its tab the settings page does the work. On either of
    // the other tabs it is the page in front.
    QTest::newRow("edited, monitor tab, Yes") << true << 0 << QMessageBox::Yes << 1 << false;
    QTest::newRow("edited, settings tab, Yes") << true << 1 << QMessageBox::Yes << 1 << false;
    QTest::newRow("edited, device-list tab, Yes") << true << 2 << QMessageBox::Yes << 2 << false;
    QTest::newRow("edited, device-list tab, No") << true << 2 << QMessageBox::No << -1 << false;
    // Here the close itself has to make the editor commit before it asks; otherwise the value
    // typed would be lost without a question.
    QTest::newRow("edited, editor left open, Yes") << true << 1 << QMessageBox::Yes << 1 << true;
}

void TstGwbt::closeRoad()
{
    QFETCH(bool, edit);
    QFETCH(int, tab);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, savingPage);
    QFETCH(bool, leftOpen);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, kEthernetType, SampleBlock(TLayout::Ethernet)));
    TCallbackRecorder recorder;
    // Attached before the view opens, so that the very first read is counted too; the numbers
    // checked further down depend on it.
    recorder.Attach(rig.client.get());
    TWorkWindow* window = rig.OpenInWindow();
    QSignalSpy closed(window, &TWorkWindow::windowClosed);
    QVERIFY(rig.WaitForSettings());
    rig.view->setCurrentIndex(tab);
    if (edit && leftOpen) {
        QTreeWidget* tree = rig.SettingsTree();
        // Column 1 holds the value. The editor is opened and filled but never confirmed, so the
        // block is still unchanged, as the check below makes sure.
        auto* spin = qobject_cast<QSpinBox*>(
            OpenFocusedEditor(tree, tree->indexFromItem(FindRow(tree, kSilenceRow), 1)));
        QVERIFY(spin);
        spin->setValue(9);
        QVERIFY(!rig.Modified());
    } else if (edit) {
        QVERIFY(EditRow<QSpinBox>(rig.SettingsTree(), kSilenceRow, [](QSpinBox* s) { s->setValue(9); }));
    }

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    // With nothing edited no question is expected, so no answer is queued that a later box could
    // take by mistake.
    if (answer != QMessageBox::NoButton)
        answerer.Answer(answer);
    window->close();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
    QVERIFY(!window->isVisible());
    QCOMPARE(answerer.CountText(kSaveQuestion), edit ? 1 : 0);

    QByteArray onInstrument = SampleBlock(TLayout::Ethernet);
    if (savingPage >= 0) {
        // Each settings page has a request of its own, which shows which of the two carried the
        // save although both send the same block.
        ModbusClientBase::TRequest* expected = savingPage == 2 ? rig.view->DeviceslistWidget()->Request()
                                                               : rig.view->SettingsWidget()->Request();
        ModbusClientBase::TRequest* other = savingPage == 2 ? rig.view->SettingsWidget()->Request()
                                                            : rig.view->DeviceslistWidget()->Request();
        QTRY_COMPARE(recorder.CountFor(expected), savingPage == 2 ? 1 : 2); // the first read, then the save
        QCOMPARE(recorder.CodeFor(expected), 0u);
        // The settings page's request has always made the first read, so it counts 1 even when the
        // device list saves. The device list's request counts 0 when the settings page saves.
        QCOMPARE(recorder.CountFor(other), savingPage == 2 ? 1 : 0);
        // The timeout is the word before the checksum, at 1616 - 8 = 1608 in the Ethernet block.
        onInstrument.replace(1608, 4, LeUint32(9));
        StoreCrc32Trailer(onInstrument);
    } else {
        QCOMPARE(rig.CountFrames(16), 0);
    }
    // Where nothing was to be saved, this is still the untouched sample block.
    QCOMPARE(rig.sim.HoldingImage(2000, onInstrument.size()).toHex(' '), onInstrument.toHex(' '));
}

void TstGwbt::destroyedWithEditorOpen_data()
{
    QTest::addColumn<int>("tab");
    // A row of the settings tree, or a column of the device table.
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("inWindow");

    // The last column but one is -1 for rows of the settings tree, which are found by their label;
    // in the rows for tab 2 the label is empty and the column is used.
    QTest::newRow("silence timeout") << 1 << kSilenceRow << -1 << false;
    QTest::newRow("address, in window") << 1 << QStringLiteral("Сетевой адрес Modbus") << -1 << true;
    QTest::newRow("sensor name") << 2 << QString() << int(TBtdeviceslistTable::NameColumn) << false;
    QTest::newRow("sensor mac, in window") << 2 << QString() << int(TBtdeviceslistTable::MacColumn) << true;
}

void TstGwbt::destroyedWithEditorOpen()
{
    // The editor commits when the focus leaves it, which destroying the
    // view brings about: that must happen while the blocks, the model names
    // and the groups it writes through still exist.
    QFETCH(int, tab);
    QFETCH(QString, row);
    QFETCH(int, column);
    QFETCH(bool, inWindow);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, kEthernetType, SampleBlock(TLayout::Ethernet)));
    if (inWindow)
        rig.OpenInWindow();
    else
        rig.Open();
    rig.view->setCurrentIndex(tab);
    // The pages are disabled while the first read runs, so an editor can be opened only after it.
    QVERIFY(rig.WaitForSettings());

    QAbstractItemView* itemView = nullptr;
    QModelIndex index;
    if (tab == 1) {
        QTreeWidget* tree = rig.SettingsTree();
        QTreeWidgetItem* item = FindRow(tree, row);
        QVERIFY(item);
        itemView = tree;
        // Column 1 is the value; column 0 is the label.
        index = tree->indexFromItem(item, 1);
    } else {
        TBtdeviceslistTable* table = rig.Table();
        // A hidden row could not open an editor, so the listed sensor of record 0 is used and is
        // checked to be in sight.
        QVERIFY(!table->isRowHidden(table->RowOfRecord(0)));
        itemView = table;
        index = table->QTableView::model()->index(table->RowOfRecord(0), column);
    }
    QVERIFY(rig.DestroyWithEditorOpen(itemView, index));
}

// Supplies main() with an application object and runs the slots above. The class is defined in a
// source file and not in a header, so the generated meta-object code has to be included after it.
QTEST_MAIN(TstGwbt)
#include "tst_gwbt.moc"

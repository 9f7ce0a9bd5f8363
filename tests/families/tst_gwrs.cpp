#include <QtTest/QtTest>

#include <QtCore/QDeadlineTimer>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>

#include "app/Resources.h"
#include "connection/TWorkWindow.h"
#include "families/gwrs/TDeviceslistWidget.h"
#include "families/gwrs/TGwrsSettingsBlock.h"
#include "families/gwrs/TMainWidget.h"
#include "families/gwrs/TMonitorTree.h"
#include "families/gwrs/TRsMonitorWidget.h"
#include "families/gwrs/TSettingsWidget.h"
#include "families/gwrs/TSpecificationslistWidget.h"
#include "modbus/ModbusClientTcpip.h"
#include "settings/Cp1251.h"
#include "settings/TDevInfo.h"
#include "settings/TSystemDefaults.h"
#include "settings/items/TDeviceslistTable.h"
#include "support/DefaultsInUse.h"
#include "support/FamilyRig.h"
#include "support/FocusedEditor.h"
#include "support/InstrumentSimulator.h"
#include "support/MemoryImage.h"
#include "support/MessageBoxAnswerer.h"
#include "support/RefusingTcpPort.h"
#include "widgets/TButton.h"
#include "widgets/TLabel.h"

namespace {

using familyrig::FindButton;
using familyrig::TLink;

constexpr uint16_t kGateway = 0x0802;      // RS-485 gateway with Ethernet
constexpr uint16_t kCloudGateway = 0x0842; // the same with the cloud option
constexpr int kBlockSize = 2200;

const QString kAddressRow = QStringLiteral("Сетевой адрес Modbus");
const QString kSaveQuestion = QStringLiteral("Сохранить настройки?");
const QString kSaved = QStringLiteral("Настройки сохранены");

constexpr uint32_t Ipv4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a | (b << 8) | (c << 16) | (d << 24);
}

void Put32(QByteArray& image, int offset, uint32_t value)
{
    image.replace(offset, 4, LeUint32(value));
}

void Put16(QByteArray& image, int offset, uint16_t value)
{
    image[offset] = char(value & 0xFF);
    image[offset + 1] = char(value >> 8);
}

void PutFloat(QByteArray& image, int offset, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    Put32(image, offset, bits);
}

void PutText(QByteArray& image, int offset, const QByteArray& text)
{
    image.replace(offset, text.size(), text);
}

// A gateway's block unlike the factory one: slaves 0 and 3 in use, three
// specifications of our own.
QByteArray SampleBlock()
{
    TGwrsSettingsBlock block;
    std::memset(static_cast<void*>(&block), 0, sizeof block);
    block.mbrtu = {17, 5, 2, 3, 40};
    block.mbtcpip = {Ipv4(10, 1, 2, 3), Ipv4(255, 255, 0, 0), Ipv4(10, 1, 2, 254), Ipv4(10, 8, 4, 4), 0, 120};
    StoreCp1251Field(QStringLiteral("plant/line1"), block.mqttTopic.topic);
    block.broker.flags = 1;
    StoreCp1251Field(QStringLiteral("broker.local"), block.broker.host);
    block.broker.port = 1884;
    StoreCp1251Field(QStringLiteral("gw"), block.broker.clientId);
    StoreCp1251Field(QStringLiteral("user"), block.broker.login);
    block.broker.publishPeriod = 2;
    block.broker.keepAlive = 30;
    StoreCp1251Field(QStringLiteral("time.local"), block.ntp.server);
    block.ntp.utcHours = 3;
    block.ntp.syncPeriod = 120;
    block.ping[0] = Ipv4(1, 1, 1, 1);
    block.ping[1] = 7;
    block.devices[0] = {0, 7, 0, 17, 0, 1};
    block.devices[3] = {1, 12, 0, 17, 0, 0};
    StoreCp1251Field(QStringLiteral("Термометр"), block.specs[0].deviceName);
    block.specs[0].requests[0] = {4, 100, 2, 4, 7};
    block.specs[0].requests[1] = {3, 0, 1, 4, 1};
    block.specs[0].requests[2] = {2, 5, 3, 4, 8};
    block.specs[0].requests[3] = {3, 8, 1, 4, 1};
    StoreCp1251Field(QStringLiteral("Счётчик"), block.specs[1].deviceName);
    block.specs[1].requests[0] = {4, 0, 2, 4, 5};
    StoreCp1251Field(QStringLiteral("Запасная"), block.specs[2].deviceName);
    StoreCp1251Field(QStringLiteral("t0"), block.specAddons[0].topicSuffix);
    QByteArray image(reinterpret_cast<const char*>(&block), int(sizeof block));
    StoreCrc32Trailer(image);
    return image;
}

// Where request `r` of specification `s` lies in the block.
constexpr int RequestAt(int s, int r)
{
    return 1248 + 124 * s + 24 + 20 * r;
}

void PutRequest(QByteArray& image, int s, int r, const std::array<uint32_t, 5>& fields)
{
    for (int f = 0; f < 5; ++f)
        Put32(image, RequestAt(s, r) + 4 * f, fields[f]);
}

enum class TSpecFill { OddRequests, AllFF, UnknownCodes, TypeOnly };

const char* FillName(TSpecFill fill)
{
    switch (fill) {
    case TSpecFill::OddRequests:
        return "odd requests";
    case TSpecFill::AllFF:
        return "all 0xFF";
    case TSpecFill::UnknownCodes:
        return "unknown codes";
    case TSpecFill::TypeOnly:
        return "type only";
    }
    return "?";
}

// The sample block with requests whose function, type and count do not fit
// together as the specifications page shows them (`fitted` false), or those
// requests as the page shows them (`fitted` true).
QByteArray UnfittedBlock(TSpecFill fill, bool fitted)
{
    using Fields = std::array<uint32_t, 5>;
    QByteArray image = SampleBlock();
    switch (fill) {
    case TSpecFill::OddRequests:
        // Function 16 of three registers read as UINT32: the gateway writes
        // its time, two registers.
        PutRequest(image, 1, 0, fitted ? Fields{16, 40, 2, 4, 9} : Fields{16, 40, 3, 4, 5});
        // A 32-bit type over an odd count: whole pairs.
        PutRequest(image, 1, 1, fitted ? Fields{3, 50, 4, 4, 7} : Fields{3, 50, 3, 4, 7});
        // Twelve registers: ten at most.
        PutRequest(image, 1, 2, fitted ? Fields{4, 60, 10, 4, 1} : Fields{4, 60, 12, 4, 1});
        break;
    case TSpecFill::AllFF:
        // Specifications and their MQTT add-ons up to the trailer.
        image.replace(1248, kBlockSize - 4 - 1248, QByteArray(kBlockSize - 4 - 1248, '\xFF'));
        if (fitted)
            for (int s = 0; s < 3; ++s)
                for (int r = 0; r < 5; ++r)
                    Put32(image, RequestAt(s, r) + 8, 10);
        break;
    case TSpecFill::UnknownCodes:
        // Codes no list carries: only the type and count rules apply.
        PutRequest(image, 2, 0, fitted ? Fields{5, 70, 4, 4, 5} : Fields{5, 70, 3, 4, 8});
        PutRequest(image, 2, 1, fitted ? Fields{1, 80, 10, 4, 12} : Fields{1, 80, 11, 4, 12});
        // Nothing to correct here, so nothing to mark.
        PutRequest(image, 2, 2, Fields{6, 90, 1, 4, 13});
        break;
    case TSpecFill::TypeOnly:
        // Only the data type is corrected.
        PutRequest(image, 2, 0, fitted ? Fields{2, 51, 1, 4, 8} : Fields{2, 51, 1, 4, 1});
        PutRequest(image, 2, 1, fitted ? Fields{3, 3, 2, 4, 5} : Fields{3, 3, 2, 4, 8});
        break;
    }
    StoreCrc32Trailer(image);
    return image;
}

// What the title row of each request on the specifications page shows
// beside its title, one "spec.request: [icon] text | tool tip" for each row
// that shows anything there; the title column must carry the same tool tip.
QStringList Marks(QTreeWidget* specs)
{
    QStringList marks;
    for (int s = 0; s < 3; ++s) {
        for (int r = 0; r < 5; ++r) {
            QTreeWidgetItem* node = specs->topLevelItem(s)->child(r + 1);
            const bool icon = !node->icon(1).isNull();
            if (!icon && node->text(1).isEmpty() && node->toolTip(1).isEmpty() && node->toolTip(0).isEmpty())
                continue;
            marks << QStringLiteral("%1.%2: %3%4 | %5")
                         .arg(s)
                         .arg(r)
                         .arg(icon ? QStringLiteral("[icon] ") : QString(), node->text(1), node->toolTip(1));
            if (node->toolTip(0) != node->toolTip(1))
                marks << QStringLiteral("%1.%2: title tool tip %3").arg(s).arg(r).arg(node->toolTip(0));
        }
    }
    return marks;
}

// The marks of the requests of UnfittedBlock(`fill`, false) that the page
// shows otherwise than the gateway holds them, naming what it holds.
QStringList HeldMarks(TSpecFill fill)
{
    auto mark = [](int s, int r, const QString& function, const QString& address, const QString& type,
                   const QString& count) {
        return QStringLiteral("%1.%2: [icon] В шлюзе иначе | В шлюзе:\n"
                              "Функция Modbus: %3\n"
                              "Адрес данных: %4\n"
                              "Тип данных: %5\n"
                              "Количество регистров: %6")
            .arg(s)
            .arg(r)
            .arg(function, address, type, count);
    };
    const QString holding = QStringLiteral("Чтение holding-регистров (3)");
    switch (fill) {
    case TSpecFill::OddRequests:
        return {mark(1, 0, QStringLiteral("Запись holding-регистров (16)"), "40", "UINT32", "3"),
                mark(1, 1, holding, "50", "FLOAT32", "3"),
                mark(1, 2, QStringLiteral("Чтение input-регистров (4)"), "60", "UINT16", "12")};
    case TSpecFill::AllFF: {
        QStringList all;
        for (int s = 0; s < 3; ++s)
            for (int r = 0; r < 5; ++r)
                all << mark(s, r, QStringLiteral("Неизвестно (-1)"), "4294967295", QStringLiteral("Неизвестно (-1)"),
                            "4294967295");
        return all;
    }
    case TSpecFill::UnknownCodes:
        return {mark(2, 0, QStringLiteral("Неизвестно (5)"), "70", "BIT", "3"),
                mark(2, 1, QStringLiteral("Неизвестно (1)"), "80", QStringLiteral("Неизвестно (12)"), "11")};
    case TSpecFill::TypeOnly:
        return {mark(2, 0, QStringLiteral("Чтение дискретных входов (2)"), "51", "UINT16", "1"),
                mark(2, 1, holding, "3", "BIT", "2")};
    }
    return {};
}

// The factory block written out field by field at its offsets, as "reset"
// leaves it on a gateway whose broker host is `heldHost`: the configured
// cloud broker host wins; while none is configured the held one stays.
QByteArray FactoryBlock(const QByteArray& heldHost = QByteArray("broker.local"))
{
    QByteArray image(kBlockSize, '\0');
    const int rtu = 0, net = 20, topic = 44, broker = 172, ntp = 476, ping = 520, specs = 1248;
    Put32(image, rtu + 0, 247);
    Put32(image, rtu + 4, 7);
    Put32(image, rtu + 16, 100);
    Put32(image, net + 0, Ipv4(192, 168, 0, 254));
    Put32(image, net + 4, Ipv4(255, 255, 255, 0));
    Put32(image, net + 8, Ipv4(192, 168, 0, 1));
    Put32(image, net + 12, Ipv4(8, 8, 8, 8));
    Put32(image, net + 16, 1);
    Put32(image, net + 20, 60);
    PutText(image, topic, "data/username");
    image[broker] = char(9);
    const QByteArray& configuredHost = TSystemDefaults::Instance().BrokerHostBytes();
    PutText(image, broker + 4, configuredHost.isEmpty() ? heldHost : configuredHost);
    Put32(image, broker + 36, 1883);
    PutText(image, broker + 40, "client");
    PutText(image, broker + 104, "username");
    PutText(image, broker + 168, TSystemDefaults::Instance().MqttPasswordBytes());
    Put32(image, broker + 232, 1);
    Put32(image, broker + 236, 15);
    PutText(image, ntp, TSystemDefaults::Instance().NtpServerBytes());
    Put32(image, ntp + 32, 7);
    Put32(image, ntp + 40, 60);
    Put32(image, ping, Ipv4(8, 8, 8, 8));
    Put32(image, ping + 4, 5);
    // Names in Windows-1251.
    const QByteArray names[3] = {QByteArray("Dalmor-Qiv-M-RHT\xD1"), QByteArray("\xC2\xC5\xD1\xCA-M-RS"),
                                 QByteArray("\xD4\xC8\xCC" "01-RS")};
    const uint32_t requests[3][5][5] = {
        {{4, 8, 2, 4, 5}, {4, 0, 6, 4, 7}, {2, 51, 1, 4, 8}, {4, 10, 2, 4, 9}, {16, 1006, 2, 4, 9}},
        {{3, 3, 2, 4, 5}, {4, 22, 2, 4, 7}, {4, 34, 4, 4, 7}, {2, 40, 1, 4, 8}, {4, 0, 0, 4, 0}},
        {{3, 3, 2, 4, 5}, {4, 0, 2, 4, 7}, {2, 47, 1, 4, 8}, {2, 39, 1, 4, 8}, {4, 8, 2, 4, 7}},
    };
    for (int s = 0; s < 3; ++s) {
        PutText(image, specs + 124 * s, names[s]);
        for (int r = 0; r < 5; ++r)
            for (int f = 0; f < 5; ++f)
                Put32(image, specs + 124 * s + 24 + 20 * r + 4 * f, requests[s][r][f]);
    }
    StoreCrc32Trailer(image);
    return image;
}

int Result(int device, int request)
{
    return 128 * device + 8 + 24 * request;
}

// What the gateway reports for the sample block's slaves 0 and 3.
QByteArray SampleMonitorImage()
{
    QByteArray image(3840, '\0');
    Put16(image, 0, 10);  // requests executed
    Put16(image, 2, 12);  // requests in total
    Put16(image, 4, 1);   // cloud transfer succeeded
    PutFloat(image, Result(0, 0) + 4, 21.5f);
    Put16(image, Result(0, 1) + 4, 0x1234);
    Put32(image, Result(0, 2) + 4, 0x5);
    Put32(image, Result(0, 3), 0xFFFFFFFFu);
    Put32(image, Result(3, 0), 22); // the gateway's own time-out
    return image;
}

QTreeWidgetItem* FindRow(QTreeWidget* tree, const QString& label)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = tree->topLevelItem(i);
        for (int j = 0; j < group->childCount(); ++j)
            if (group->child(j)->text(0) == label)
                return group->child(j);
    }
    return nullptr;
}

QString Text(QTreeWidget* tree, const QString& label)
{
    QTreeWidgetItem* row = FindRow(tree, label);
    return row ? row->text(1) : QStringLiteral("<no row %1>").arg(label);
}

QList<TLoggedFrame> FramesOf(const QList<TLoggedFrame>& log, uint8_t function)
{
    QList<TLoggedFrame> frames;
    for (const TLoggedFrame& frame : log)
        if (frame.Function() == function)
            frames.append(frame);
    return frames;
}

// The exchanges of one transfer of `bytes` from `first`, at most 112
// registers each.
QString Chunks(const QList<TLoggedFrame>& frames, int from, int count)
{
    QStringList parts;
    for (int i = from; i < from + count && i < frames.size(); ++i)
        parts << QStringLiteral("%1+%2").arg(frames.at(i).FirstRegister()).arg(frames.at(i).Count());
    return parts.join(' ');
}

QString ExpectedChunks(int first, int registers)
{
    QStringList parts;
    for (int done = 0; done < registers; done += 112)
        parts << QStringLiteral("%1+%2").arg(first + done).arg(qMin(112, registers - done));
    return parts.join(' ');
}

template <class Editor, class Fill>
bool EditCell(QAbstractItemView* view, const QModelIndex& index, Fill fill)
{
    view->setCurrentIndex(index);
    view->edit(index);
    auto* editor = qobject_cast<Editor*>(view->indexWidget(index));
    if (!editor)
        return false;
    fill(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    const QDeadlineTimer deadline(3000);
    while (view->indexWidget(index) && !deadline.hasExpired())
        QTest::qWait(10);
    return !view->indexWidget(index);
}

struct TRig : familyrig::TFamilyRig<TGwrs::TMainWidget>
{
    TRefusingTcpPort refusing;

    // From now on no exchange gets a frame out: the gateway's address
    // refuses every connection.
    bool CutLink()
    {
        static_cast<ModbusClientTcpip*>(client.get())->settings.port = refusing.Port();
        return refusing.Port() != 0;
    }

    bool Start(TLink link, uint16_t type = kGateway)
    {
        info.DeviceType = type;
        info.FirmwareVersion = 0x1002;
        info.SerialLow = 77;
        sim.SetHoldingImage(2000, SampleBlock());
        sim.SetInputImage(0, SampleMonitorImage());
        return StartLink(link);
    }

    TWorkWindow* OpenInWindow() { return TFamilyRig::OpenInWindow(QStringLiteral("Шлюз")); }

    QTreeWidget* SpecsTree() const { return view->SpecificationsWidget()->findChild<QTreeWidget*>(); }
    TDeviceslistTable* Table() const { return view->DeviceslistWidget()->Table(); }
    QTreeWidget* MonitorTree() const { return view->MonitorWidget()->Tree(); }

    bool WaitForSettings(int timeoutMs = 8000) const
    {
        auto shown = [this] {
            return Text(SettingsTree(), kAddressRow) == QStringLiteral("17") && view->SettingsWidget()->isEnabled();
        };
        return familyrig::WaitFor(shown, timeoutMs);
    }

    // The monitor's row of request `request` of slave `device`.
    QTreeWidgetItem* MonitorRequest(int device, int request) const
    {
        QTreeWidgetItem* deviceRow = MonitorTree()->topLevelItem(1)->child(device);
        return deviceRow->child(request);
    }

    // Opens the view on the specifications tab, the gateway holding the
    // requests of `fill` that do not fit together; null unless the first
    // read shows them.
    TGwrs::TMainWidget* OpenOnUnfitted(TSpecFill fill)
    {
        sim.SetHoldingImage(2000, UnfittedBlock(fill, false));
        Open()->setCurrentIndex(3);
        return WaitForSettings() ? view : nullptr;
    }

    // Resets through the page's button, answering its question with Yes.
    bool Reset(QWidget* page)
    {
        TMessageBoxAnswerer answerer(QMessageBox::Yes);
        QTest::mouseClick(FindButton(page, QStringLiteral("Сбросить")), Qt::LeftButton);
        if (!answerer.WaitForBoxes(1))
            return false;
        const QDeadlineTimer deadline(5000);
        while (Text(SettingsTree(), kAddressRow) != QStringLiteral("247") && !deadline.hasExpired())
            QTest::qWait(10);
        return Text(SettingsTree(), kAddressRow) == QStringLiteral("247");
    }
};

} // namespace

Q_DECLARE_METATYPE(TLink)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)
Q_DECLARE_METATYPE(TSpecFill)

namespace {

constexpr TSpecFill kFills[] = {TSpecFill::OddRequests, TSpecFill::AllFF, TSpecFill::UnknownCodes,
                                TSpecFill::TypeOnly};

// A row for each block of requests that do not fit together.
void AddFillRows()
{
    QTest::addColumn<TSpecFill>("fill");
    for (TSpecFill fill : kFills)
        QTest::newRow(FillName(fill)) << fill;
}

// Once the view has closed: nothing was asked nor written, and the gateway
// still holds `held`.
void VerifyClosedAsHeld(const TRig& rig, const TMessageBoxAnswerer& answerer, const QByteArray& held)
{
    QCOMPARE(answerer.Texts(), QStringList());
    QCOMPARE(FramesOf(rig.sim.Log(), 16).size(), 0);
    QCOMPARE(rig.sim.HoldingImage(2000, kBlockSize).toHex(' '), held.toHex(' '));
}

} // namespace

class TstGwrs : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void tabsByCloudOption_data();
    void tabsByCloudOption();

    void firstRead_data();
    void firstRead();

    void monitorPolling();

    void editedBlockIsSaved_data();
    void editedBlockIsSaved();

    void resetWritesFactoryBlock();
    void resetKeepsBrokerHost_data();
    void resetKeepsBrokerHost();

    void specificationsNumberedFromZero();

    void cleanReadIsNoChange_data();
    void cleanReadIsNoChange();
    void fittedRequestsGoOnlyWithASave_data();
    void fittedRequestsGoOnlyWithASave();
    void correctedRequestsAreMarked_data();
    void correctedRequestsAreMarked();
    void marksHoldThroughEveryRead_data();
    void marksHoldThroughEveryRead();
    void brokenSaveLeavesNoMarks_data();
    void brokenSaveLeavesNoMarks();
    void saveThatSentNothingChangesNothing_data();
    void saveThatSentNothingChangesNothing();

    void closeRoad_data();
    void closeRoad();

    void destroyedWithEditorOpen_data();
    void destroyedWithEditorOpen();

    void destroyedMidExchange_data();
    void destroyedMidExchange();
};

void TstGwrs::init()
{
    QLocale::setDefault(QLocale::c());
}

void TstGwrs::tabsByCloudOption_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("tabs");
    const QStringList three{QStringLiteral("Монитор"), QStringLiteral("Настройки"), QStringLiteral("Список приборов")};
    QTest::newRow("plain") << int(kGateway) << (three + QStringList{QStringLiteral("Спецификации")});
    QTest::newRow("cloud") << int(kCloudGateway) << three;
    // The cloud bit of another family does not make a cloud gateway.
    QTest::newRow("cloud bit without the family") << 0x0442 << (three + QStringList{QStringLiteral("Спецификации")});
}

void TstGwrs::tabsByCloudOption()
{
    QFETCH(int, type);
    QFETCH(QStringList, tabs);
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, uint16_t(type)));
    TGwrs::TMainWidget* view = rig.Open();
    QCOMPARE(QString(view->metaObject()->className()), QStringLiteral("TGwrs::TMainWidget"));
    QStringList shown;
    for (int i = 0; i < view->count(); ++i)
        shown << view->tabText(i);
    QCOMPARE(shown, tabs);
    QCOMPARE(view->SpecificationsWidget() == nullptr, tabs.size() == 3);
    QCOMPARE(view->minimumSize(), QSize(900, 400));
    QCOMPARE(view->Requests().size(), tabs.size());
    QVERIFY(rig.WaitForSettings());
    // The cloud form of the broker group.
    const bool cloud = tabs.size() == 3;
    QCOMPARE(FindRow(rig.SettingsTree(), QStringLiteral("Логин объекта")) != nullptr, cloud);
    QCOMPARE(rig.Table()->isColumnHidden(TDeviceslistTable::ModelColumn), !cloud);
}

void TstGwrs::firstRead_data()
{
    QTest::addColumn<TLink>("link");
    QTest::newRow("tcp") << TLink::Tcp;
    QTest::newRow("rtu") << TLink::Rtu;
}

void TstGwrs::firstRead()
{
    QFETCH(TLink, link);
    TRig rig;
    QVERIFY(rig.Start(link));
    TGwrs::TMainWidget* view = rig.Open();
    view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());

    // The block in ten exchanges of at most 112 registers.
    const QList<TLoggedFrame> reads = FramesOf(rig.sim.Log(), 3);
    QCOMPARE(reads.size(), 10);
    QCOMPARE(Chunks(reads, 0, 10), ExpectedChunks(2000, 1100));
    if (link == TLink::Rtu) {
        const QByteArray first = reads.first().frame;
        QCOMPARE(first.toHex(' '), QByteArray("f7 03 07 d0 00 70 ") + QByteArray(first.right(2).toHex(' ')));
        QCOMPARE(TestCrc16(first), uint16_t(0));
    }

    // Every page shows its part of the same block.
    QTreeWidget* tree = rig.SettingsTree();
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Настройки опроса Modbus Rtu"));
    QCOMPARE(Text(tree, QStringLiteral("Скорость ")), QStringLiteral("38400"));
    QCOMPARE(Text(tree, QStringLiteral("Сетевой IP-адрес")), QStringLiteral("10.1.2.3"));
    QCOMPARE(Text(tree, QStringLiteral("Адрес брокера Mqtt")), QStringLiteral("broker.local"));
    QCOMPARE(Text(tree, QStringLiteral("Тема для публикации")), QStringLiteral("plant/line1"));
    QCOMPARE(Text(tree, QStringLiteral("Имя сервера времени")), QStringLiteral("time.local"));
    TDeviceslistTable* table = rig.Table();
    QVERIFY(!table->isRowHidden(rig.Table()->RowOfRecord(0)));
    QVERIFY(!table->isRowHidden(rig.Table()->RowOfRecord(3)));
    QVERIFY(table->isRowHidden(rig.Table()->RowOfRecord(1)));
    QCOMPARE(table->QTableView::model()->index(table->RowOfRecord(3), TDeviceslistTable::SpecColumn).data().toString(),
             QStringLiteral("Счётчик"));
    QCOMPARE(rig.SpecsTree()->topLevelItem(0)->child(0)->child(0)->text(1), QStringLiteral("Термометр"));
    QVERIFY(view->DeviceslistWidget()->isEnabled());
    QVERIFY(view->SpecificationsWidget()->isEnabled());
    QVERIFY(!rig.Modified());
}

void TstGwrs::monitorPolling()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp));
    // The monitor's timer starts while the view is being built.
    const qint64 opening = rig.sim.Now();
    TGwrs::TMainWidget* view = rig.Open();
    const qint64 opened = rig.sim.Now();
    QVERIFY(rig.WaitForSettings());
    QTreeWidget* tree = rig.MonitorTree();
    QCOMPARE(tree->columnCount(), 4);
    QCOMPARE(tree->headerItem()->text(3), QStringLiteral("Адрес Input-регистра"));
    QTreeWidgetItem* data = tree->topLevelItem(1);
    QCOMPARE(data->text(0), QStringLiteral("Мониторинг данных"));
    QVERIFY(data->isHidden());

    // One read of the whole image in 18 exchanges, a period after opening
    // (however long the settings read took).
    constexpr int period = TGwrs::TRsMonitorWidget::PollPeriodMs;
    QTRY_VERIFY_WITH_TIMEOUT(FramesOf(rig.sim.Log(), 4).size() >= 18, 20000);
    QList<TLoggedFrame> polls = FramesOf(rig.sim.Log(), 4);
    QCOMPARE(Chunks(polls, 0, 18), ExpectedChunks(0, 1920));
    QVERIFY2(polls.first().msecs - opening >= familyrig::ShortestPause(period),
             qPrintable(QString::number(polls.first().msecs - opening)));
    QVERIFY2(polls.first().msecs - opened <= familyrig::LongestPause(period),
             qPrintable(QString::number(polls.first().msecs - opened)));

    QTRY_VERIFY(!data->isHidden());
    QTreeWidgetItem* slave0 = data->child(0);
    QCOMPARE(slave0->text(0), QStringLiteral("Термометр (Прибор №0, SlaveId 7)"));
    QVERIFY(data->child(1)->isHidden());
    QCOMPARE(data->child(3)->text(0), QStringLiteral("Счётчик (Прибор №3, SlaveId 12)"));
    QCOMPARE(rig.MonitorRequest(0, 0)->text(1), QStringLiteral("на связи"));
    QCOMPARE(rig.MonitorRequest(0, 0)->child(0)->text(1), QStringLiteral(" 21.5"));
    QCOMPARE(rig.MonitorRequest(0, 0)->child(0)->text(3), QStringLiteral("6"));
    QCOMPARE(rig.MonitorRequest(0, 1)->child(0)->text(1), QStringLiteral("4660"));
    QCOMPARE(rig.MonitorRequest(0, 2)->child(2)->text(1), QStringLiteral("Да"));
    QCOMPARE(rig.MonitorRequest(0, 3)->text(1), QStringLiteral("Нет результата"));
    QCOMPARE(rig.MonitorRequest(0, 4)->text(1), QStringLiteral("запрос не настроен"));
    QCOMPARE(rig.MonitorRequest(3, 0)->text(1), QStringLiteral("Таймаут"));
    QTreeWidgetItem* state = slave0->child(5);
    QCOMPARE(state->child(0)->text(1), QStringLiteral("10"));
    QCOMPARE(state->child(1)->text(1), QStringLiteral("12"));
    QCOMPARE(state->child(2)->text(1), QStringLiteral("Успешно"));
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("О приборе"));

    // A read on the device-list page brings another slave address: the
    // slaves' rows go at once and come back from the new block.
    QByteArray changed = SampleBlock();
    Put32(changed, 528 + 4, 9);
    StoreCrc32Trailer(changed);
    rig.sim.SetHoldingImage(2000, changed);
    view->setCurrentIndex(2);
    QTest::mouseClick(FindButton(view->DeviceslistWidget(), QStringLiteral("Читать")), Qt::LeftButton);
    QTRY_COMPARE(slave0->childCount(), 0);
    QVERIFY(slave0->isHidden());
    QVERIFY(view->MonitorWidget()->isEnabled());

    // The next read fails in its tenth exchange.
    rig.sim.SetException(4, 9 * 112, 4);
    QTRY_COMPARE_WITH_TIMEOUT(data->text(1), QStringLiteral("Ошибка связи"), 12000);
    QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("Ошибка связи"));
    // The reads before it were whole (on a busy machine one more may have
    // come before the fault was set); the failing one stopped at once.
    polls = FramesOf(rig.sim.Log(), 4);
    const int failedRead = int(polls.size()) - 10;
    QVERIFY2(failedRead >= 18 && failedRead % 18 == 0, qPrintable(QString::number(polls.size())));
    QCOMPARE(Chunks(polls, failedRead, 10), ExpectedChunks(0, 1920).section(' ', 0, 9));
    // A period passes between the answer that ended one read (its request
    // came before it) and the next.
    const qint64 pause = polls.at(failedRead).msecs - polls.at(failedRead - 1).msecs;
    QVERIFY2(pause >= familyrig::ShortestPause(period), qPrintable(QString::number(pause)));

    // Polling goes on and the rows are rebuilt from the block read since.
    rig.sim.ClearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(data->text(1), QString(), 12000);
    QCOMPARE(slave0->text(0), QStringLiteral("Термометр (Прибор №0, SlaveId 9)"));
    QVERIFY(!slave0->isHidden());
    QCOMPARE(rig.MonitorRequest(0, 0)->child(0)->text(1), QStringLiteral(" 21.5"));
}

void TstGwrs::editedBlockIsSaved_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("gateway address on the settings page") << 1 << 0 << LeUint32(42);
    QTest::newRow("slave added on the device-list page") << 2 << 528 + 24 + 4 << LeUint32(5);
    QTest::newRow("specification renamed on its page")
        << 3 << 1248 + 2 * 124 << QByteArray("\xCD\xEE\xE2\xE0\xFF\0\0\0\0", 9); // "Новая"
}

void TstGwrs::editedBlockIsSaved()
{
    QFETCH(int, tab);
    QFETCH(int, offset);
    QFETCH(QByteArray, stored);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp));
    TGwrs::TMainWidget* view = rig.Open();
    view->setCurrentIndex(tab);
    QVERIFY(rig.WaitForSettings());
    auto* page = qobject_cast<TSettingsWidgetBase*>(view->currentWidget());
    QVERIFY(page);

    bool edited = false;
    if (tab == 1) {
        QTreeWidget* tree = rig.SettingsTree();
        QTreeWidgetItem* row = FindRow(tree, kAddressRow);
        edited = EditCell<QSpinBox>(tree, tree->indexFromItem(row, 1), [](QSpinBox* s) { s->setValue(42); });
    } else if (tab == 2) {
        QTest::mouseClick(FindButton(page, QStringLiteral("Добавить")), Qt::LeftButton);
        TDeviceslistTable* table = rig.Table();
        const QModelIndex cell = table->QTableView::model()->index(table->RowOfRecord(1), TDeviceslistTable::SlaveIdColumn);
        QTRY_VERIFY(table->indexWidget(cell));
        auto* spin = qobject_cast<QSpinBox*>(table->indexWidget(cell));
        QVERIFY(spin);
        spin->setValue(5);
        QTest::keyClick(spin, Qt::Key_Return);
        QTRY_VERIFY(!table->indexWidget(cell));
        edited = !table->isRowHidden(table->RowOfRecord(1));
    } else {
        QTreeWidget* tree = rig.SpecsTree();
        QTreeWidgetItem* nameRow = tree->topLevelItem(2)->child(0)->child(0);
        edited = EditCell<QLineEdit>(tree, tree->indexFromItem(nameRow, 1), [](QLineEdit* e) {
            e->setText(QStringLiteral("Новая"));
        });
    }
    QVERIFY(edited);
    QVERIFY(rig.Modified());

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(FindButton(page, QStringLiteral("Сохранить")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(1, 10000));
    QCOMPARE(answerer.Seen().first().text, QStringLiteral("Настройки сохранены"));

    // The whole block, whichever page saved it, in ten exchanges.
    const QList<TLoggedFrame> writes = FramesOf(rig.sim.Log(), 16);
    QCOMPARE(Chunks(writes, 0, writes.size()), ExpectedChunks(2000, 1100));
    QByteArray expected = SampleBlock();
    expected.replace(offset, stored.size(), stored);
    StoreCrc32Trailer(expected);
    QCOMPARE(rig.sim.HoldingImage(2000, kBlockSize).toHex(' '), expected.toHex(' '));

    // What was written is what the view knows to be on the instrument, and
    // every page shows it.
    QTRY_VERIFY(page->isEnabled());
    QVERIFY(view->SettingsWidget()->isEnabled());
    QVERIFY(view->DeviceslistWidget()->isEnabled());
    QVERIFY(view->SpecificationsWidget()->isEnabled());
    QVERIFY(!rig.Modified());
}

void TstGwrs::resetWritesFactoryBlock()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp));
    TGwrs::TMainWidget* view = rig.Open();
    view->setCurrentIndex(3);
    QVERIFY(rig.WaitForSettings());

    QVERIFY(rig.Reset(view->SpecificationsWidget()));
    // Every page shows the factory values; nothing was written yet.
    QTreeWidget* tree = rig.SettingsTree();
    QCOMPARE(Text(tree, QStringLiteral("Скорость ")), QStringLiteral("115200"));
    QCOMPARE(Text(tree, QStringLiteral("Тема для публикации")), QStringLiteral("data/username"));
    QCOMPARE(Text(tree, QStringLiteral("Режим автоматического получения настроек")), QStringLiteral("Вкл"));
    for (int record = 0; record < 30; ++record)
        QVERIFY(rig.Table()->isRowHidden(rig.Table()->RowOfRecord(record)));
    QCOMPARE(rig.SpecsTree()->topLevelItem(0)->child(0)->child(0)->text(1), QStringLiteral("Dalmor-Qiv-M-RHTС"));
    QCOMPARE(rig.SpecsTree()->topLevelItem(1)->child(0)->child(0)->text(1), QStringLiteral("ВЕСК-M-RS"));
    QCOMPARE(FramesOf(rig.sim.Log(), 16).size(), 0);
    QVERIFY(rig.Modified());

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(FindButton(view->SpecificationsWidget(), QStringLiteral("Сохранить")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(1, 10000));
    QCOMPARE(rig.sim.HoldingImage(2000, kBlockSize).toHex(' '), FactoryBlock().toHex(' '));
    QTRY_VERIFY(!rig.Modified());
}

void TstGwrs::resetKeepsBrokerHost_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("host"); // the host on the gateway after the save
    QTest::newRow("no broker configured") << QByteArray() << QByteArray("broker.local");
    QTest::newRow("broker in defaults.ini") << QByteArray("[Defaults]\nBrokerHost=mqtt.plant.test\n")
                                            << QByteArray("mqtt.plant.test");
}

void TstGwrs::resetKeepsBrokerHost()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, host);
    TDefaultsInUse defaults(ini);
    QVERIFY(defaults.IsValid());

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, kCloudGateway));
    TGwrs::TMainWidget* view = rig.Open();
    view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());
    QVERIFY(rig.Reset(view->SettingsWidget()));

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(FindButton(view->SettingsWidget(), QStringLiteral("Сохранить")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(1, 10000));
    QCOMPARE(answerer.Seen().first().text, QStringLiteral("Настройки сохранены"));
    const int hostAt = int(offsetof(TGwrsSettingsBlock, broker) + offsetof(TBrokerSettings, host));
    QByteArray hostField = host;
    hostField.append(32 - host.size(), '\0');
    const QByteArray written = rig.sim.HoldingImage(2000, kBlockSize);
    QCOMPARE(written.mid(hostAt, 32).toHex(' '), hostField.toHex(' '));
    QByteArray expected = FactoryBlock(host);
    StoreCrc32Trailer(expected);
    QCOMPARE(written.toHex(' '), expected.toHex(' '));
}

void TstGwrs::specificationsNumberedFromZero()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp));
    rig.Open();
    QVERIFY(rig.WaitForSettings());
    QTreeWidget* tree = rig.SpecsTree();
    QCOMPARE(tree->topLevelItemCount(), 3);
    for (int s = 0; s < 3; ++s) {
        QTreeWidgetItem* spec = tree->topLevelItem(s);
        QCOMPARE(spec->text(0), QStringLiteral("Спецификация №%1").arg(s));
        QCOMPARE(spec->childCount(), 6);
        QCOMPARE(spec->child(0)->text(0), QStringLiteral("Настройки MQTT"));
        for (int r = 0; r < 5; ++r)
            QCOMPARE(spec->child(r + 1)->text(0), QStringLiteral("Настройки запроса №%1").arg(r));
    }
    // The sample's specification 1, request 0: reads two input registers from 0 as UINT32.
    QTreeWidgetItem* request = tree->topLevelItem(1)->child(1);
    QCOMPARE(request->child(0)->text(1), QStringLiteral("Чтение input-регистров (4)"));
    QCOMPARE(request->child(2)->text(1), QStringLiteral("UINT32"));
    QCOMPARE(request->child(3)->text(1), QStringLiteral("2"));
}

void TstGwrs::cleanReadIsNoChange_data()
{
    QTest::addColumn<TSpecFill>("fill");
    QTest::addColumn<int>("readTab"); // the page whose "Читать" reads again
    QTest::addColumn<bool>("bySystem");
    for (TSpecFill fill : {TSpecFill::OddRequests, TSpecFill::AllFF}) {
        const char* name = FillName(fill);
        for (int tab = 1; tab <= 3; ++tab)
            for (bool bySystem : {false, true})
                QTest::addRow("%s, read on tab %d, %s", name, tab, bySystem ? "system close" : "close")
                    << fill << tab << bySystem;
    }
}

void TstGwrs::cleanReadIsNoChange()
{
    // The specifications page corrects requests that do not fit together as
    // it shows them; taking the read does the same to the copy of what the
    // instrument holds, so nothing counts as changed and nothing is written.
    QFETCH(TSpecFill, fill);
    QFETCH(int, readTab);
    QFETCH(bool, bySystem);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp));
    const QByteArray held = UnfittedBlock(fill, false);
    rig.sim.SetHoldingImage(2000, held);
    TWorkWindow* window = rig.OpenInWindow();
    QSignalSpy closed(window, &TWorkWindow::windowClosed);
    QVERIFY(rig.WaitForSettings());
    for (int tab : {3, 2, 1, 0})
        rig.view->setCurrentIndex(tab);
    QVERIFY(!rig.Modified());

    TMessageBoxAnswerer answerer(QMessageBox::No);
    rig.view->setCurrentIndex(readTab);
    const int readsBefore = FramesOf(rig.sim.Log(), 3).size();
    QTest::mouseClick(FindButton(rig.view->currentWidget(), QStringLiteral("Читать")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(FramesOf(rig.sim.Log(), 3).size(), readsBefore + 10, 10000);
    QVERIFY(rig.WaitForSettings());
    QVERIFY(!rig.Modified());

    if (bySystem)
        window->windowHandle()->close();
    else
        window->close();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
    VerifyClosedAsHeld(rig, answerer, held);
}

void TstGwrs::fittedRequestsGoOnlyWithASave_data()
{
    AddFillRows();
}

void TstGwrs::fittedRequestsGoOnlyWithASave()
{
    // A save the user makes for any reason writes the requests as the page
    // shows them, and nothing else but the edit.
    QFETCH(TSpecFill, fill);
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp));
    rig.sim.SetHoldingImage(2000, UnfittedBlock(fill, false));
    TGwrs::TMainWidget* view = rig.Open();
    view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());

    QByteArray expected = UnfittedBlock(fill, true);
    QTreeWidget* specs = rig.SpecsTree();
    for (int s = 0; s < 3; ++s) {
        for (int r = 0; r < 5; ++r) {
            QTreeWidgetItem* request = specs->topLevelItem(s)->child(r + 1);
            QCOMPARE(request->child(1)->text(1), QString::number(ReadLeUint32(expected, RequestAt(s, r) + 4)));
            QCOMPARE(request->child(3)->text(1), QString::number(ReadLeUint32(expected, RequestAt(s, r) + 8)));
        }
    }
    if (fill == TSpecFill::OddRequests) {
        QTreeWidgetItem* request = specs->topLevelItem(1)->child(1);
        QCOMPARE(request->child(0)->text(1), QStringLiteral("Запись holding-регистров (16)"));
        QCOMPARE(request->child(2)->text(1), QStringLiteral("TIME"));
        QCOMPARE(request->child(3)->text(1), QStringLiteral("2"));
    }
    QCOMPARE(FramesOf(rig.sim.Log(), 16).size(), 0);

    QTreeWidget* tree = rig.SettingsTree();
    QVERIFY(EditCell<QSpinBox>(tree, tree->indexFromItem(FindRow(tree, kAddressRow), 1),
                               [](QSpinBox* s) { s->setValue(42); }));
    QVERIFY(rig.Modified());
    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(FindButton(view->SettingsWidget(), QStringLiteral("Сохранить")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(1, 10000));
    QCOMPARE(answerer.Seen().first().text, QStringLiteral("Настройки сохранены"));
    Put32(expected, 0, 42);
    StoreCrc32Trailer(expected);
    QCOMPARE(rig.sim.HoldingImage(2000, kBlockSize).toHex(' '), expected.toHex(' '));
    QTRY_VERIFY(!rig.Modified());
}

void TstGwrs::correctedRequestsAreMarked_data()
{
    QTest::addColumn<TSpecFill>("fill");
    QTest::addColumn<bool>("reset"); // the marks go with the reset, not a save
    for (TSpecFill fill : kFills) {
        const char* name = FillName(fill);
        QTest::addRow("%s, saved", name) << fill << false;
        QTest::addRow("%s, reset", name) << fill << true;
    }
}

void TstGwrs::correctedRequestsAreMarked()
{
    // A request the page shows corrected is not what the gateway holds: its
    // title row says so, and what the gateway holds, until a save has
    // written the corrected request.
    QFETCH(TSpecFill, fill);
    QFETCH(bool, reset);
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp));
    TGwrs::TMainWidget* view = rig.OpenOnUnfitted(fill);
    QVERIFY(view);
    QTreeWidget* specs = rig.SpecsTree();
    QCOMPARE(Marks(specs), HeldMarks(fill));
    QVERIFY(!rig.Modified());

    // An edit of a marked request leaves the gateway's request as it was.
    QTreeWidgetItem* address = specs->topLevelItem(1)->child(1)->child(1);
    QVERIFY(EditCell<QSpinBox>(specs, specs->indexFromItem(address, 1), [](QSpinBox* s) { s->setValue(41); }));
    QCOMPARE(address->text(1), QStringLiteral("41"));
    QCOMPARE(Marks(specs), HeldMarks(fill));
    QVERIFY(rig.Modified());

    if (reset) {
        // The factory requests replace them all; no gateway's request is
        // known any more beside them.
        QVERIFY(rig.Reset(view->SpecificationsWidget()));
        QCOMPARE(Marks(specs), QStringList());
        QCOMPARE(FramesOf(rig.sim.Log(), 16).size(), 0);
        return;
    }

    // A save made for an unrelated field writes the corrected requests.
    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    view->setCurrentIndex(1);
    QTreeWidget* tree = rig.SettingsTree();
    QVERIFY(EditCell<QSpinBox>(tree, tree->indexFromItem(FindRow(tree, kAddressRow), 1),
                               [](QSpinBox* s) { s->setValue(42); }));
    QTest::mouseClick(FindButton(view->SettingsWidget(), QStringLiteral("Сохранить")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(1, 10000));
    QCOMPARE(answerer.Texts(), QStringList{kSaved});
    QTRY_VERIFY(!rig.Modified());
    QCOMPARE(Marks(specs), QStringList());
    QByteArray expected = UnfittedBlock(fill, true);
    Put32(expected, 0, 42);
    Put32(expected, RequestAt(1, 0) + 4, 41);
    StoreCrc32Trailer(expected);
    QCOMPARE(rig.sim.HoldingImage(2000, kBlockSize).toHex(' '), expected.toHex(' '));

    // Read back, the gateway holds what the page shows.
    view->setCurrentIndex(3);
    const int readsBefore = FramesOf(rig.sim.Log(), 3).size();
    QTest::mouseClick(FindButton(view->SpecificationsWidget(), QStringLiteral("Читать")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(FramesOf(rig.sim.Log(), 3).size(), readsBefore + 10, 10000);
    QTRY_VERIFY(view->SpecificationsWidget()->isEnabled());
    QCOMPARE(address->text(1), QStringLiteral("41"));
    QCOMPARE(Marks(specs), QStringList());
    QCOMPARE(answerer.Texts(), QStringList{kSaved});
}

void TstGwrs::marksHoldThroughEveryRead_data()
{
    QTest::addColumn<TSpecFill>("fill");
    QTest::addColumn<int>("readTab"); // the page whose "Читать" reads again
    QTest::addColumn<bool>("reset");  // "Сбросить" on that page first
    for (TSpecFill fill : kFills)
        for (int tab = 1; tab <= 3; ++tab)
            for (bool reset : {false, true})
                QTest::addRow("%s, tab %d%s", FillName(fill), tab, reset ? ", after a reset" : "")
                    << fill << tab << reset;
}

void TstGwrs::marksHoldThroughEveryRead()
{
    // What the gateway holds is learnt from what each read brought, whichever
    // page ran it and whichever page drew the block first: the page that
    // reads redraws at once, and its groups correct the block as they draw.
    QFETCH(TSpecFill, fill);
    QFETCH(int, readTab);
    QFETCH(bool, reset);
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp));
    TGwrs::TMainWidget* view = rig.OpenOnUnfitted(fill);
    QVERIFY(view);
    QTreeWidget* specs = rig.SpecsTree();
    QCOMPARE(Marks(specs), HeldMarks(fill));

    view->setCurrentIndex(readTab);
    QWidget* page = view->currentWidget();
    if (reset) {
        QVERIFY(rig.Reset(page));
        QCOMPARE(Marks(specs), QStringList());
    }
    // After a reset the read asks whether to drop the factory values.
    TMessageBoxAnswerer answerer(QMessageBox::Yes);
    for (int read = 1; read <= 2; ++read) {
        const int readsBefore = FramesOf(rig.sim.Log(), 3).size();
        QTest::mouseClick(FindButton(page, QStringLiteral("Читать")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(FramesOf(rig.sim.Log(), 3).size(), readsBefore + 10, 10000);
        QVERIFY(rig.WaitForSettings());
        QTRY_VERIFY(page->isEnabled());
        QVERIFY2(Marks(specs) == HeldMarks(fill), qPrintable(QStringLiteral("read %1:\n").arg(read)
                                                            + Marks(specs).join('\n')));
        QVERIFY(!rig.Modified());
    }
    QCOMPARE(answerer.Texts(), reset ? QStringList{QStringLiteral("Прочитать настройки?")} : QStringList());
    QCOMPARE(FramesOf(rig.sim.Log(), 16).size(), 0);
}

void TstGwrs::brokenSaveLeavesNoMarks_data()
{
    QTest::addColumn<TSpecFill>("fill");
    QTest::addColumn<int>("failingExchange"); // the first exchange the gateway refuses
    for (TSpecFill fill : {TSpecFill::OddRequests, TSpecFill::TypeOnly}) {
        QTest::addRow("%s, cut in the settings", FillName(fill)) << fill << 1;
        // Exchanges 0 to 5 reach the first specification.
        QTest::addRow("%s, cut in the specifications", FillName(fill)) << fill << 6;
    }
}

void TstGwrs::brokenSaveLeavesNoMarks()
{
    // A save that broke off once a frame of it went out may have left the
    // gateway with any part of the new requests: the marks, which would
    // name what it holds, go, and the cut-off warning speaks.
    QFETCH(TSpecFill, fill);
    QFETCH(int, failingExchange);
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp));
    TGwrs::TMainWidget* view = rig.OpenOnUnfitted(fill);
    QVERIFY(view);
    QTreeWidget* specs = rig.SpecsTree();
    QCOMPARE(Marks(specs), HeldMarks(fill));

    rig.sim.SetException(16, 2000 + 112 * failingExchange, 4);
    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    TSettingsWidgetBase* page = view->SpecificationsWidget();
    QTest::mouseClick(FindButton(page, QStringLiteral("Сохранить")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(1, 15000));
    QCOMPARE(answerer.Texts(), QStringList{QStringLiteral("Ошибка при сохранении настроек")});
    QTRY_VERIFY(page->isEnabled());
    QVERIFY(page->IsInstrumentBlockBroken());
    // The refused exchange was tried three times.
    QCOMPARE(FramesOf(rig.sim.Log(), 16).size(), failingExchange + 3);
    QCOMPARE(Marks(specs), QStringList());

}

void TstGwrs::saveThatSentNothingChangesNothing_data()
{
    AddFillRows();
}

void TstGwrs::saveThatSentNothingChangesNothing()
{
    // A save of which no frame left the computer changed nothing on the
    // gateway nor in the view: the corrected requests stay marked, and
    // closing has nothing to ask.
    QFETCH(TSpecFill, fill);
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp));
    const QByteArray held = UnfittedBlock(fill, false);
    rig.sim.SetHoldingImage(2000, held);
    TWorkWindow* window = rig.OpenInWindow();
    QSignalSpy closed(window, &TWorkWindow::windowClosed);
    QVERIFY(rig.WaitForSettings());
    rig.view->setCurrentIndex(1);
    QVERIFY(!rig.Modified());

    QVERIFY(rig.CutLink());
    TMessageBoxAnswerer answerer(QMessageBox::No);
    TSettingsWidgetBase* page = rig.view->SettingsWidget();
    QSignalSpy ended(page, &TSettingsWidgetBase::MakeSettingsEnable);
    QTest::mouseClick(FindButton(page, QStringLiteral("Сохранить")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 15000);
    QTRY_VERIFY(page->isEnabled());
    QVERIFY(page->findChild<TLabel*>()->text().contains(QStringLiteral("Ошибка связи")));
    QVERIFY(!rig.Modified());
    QCOMPARE(Marks(rig.SpecsTree()), HeldMarks(fill));

    window->close();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
    VerifyClosedAsHeld(rig, answerer, held);
}

void TstGwrs::closeRoad_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("savingTab"); // -1: nothing saved
    // Instead of the reset: Slave Id 42 typed for slave 0, its editor never
    // confirmed.
    QTest::addColumn<bool>("leftOpen");

    QTest::newRow("clean") << 0 << false << QMessageBox::NoButton << -1 << false;
    QTest::newRow("modified, monitor tab, Yes") << 0 << true << QMessageBox::Yes << 1 << false;
    QTest::newRow("modified, settings tab, Yes") << 1 << true << QMessageBox::Yes << 1 << false;
    QTest::newRow("modified, device-list tab, Yes") << 2 << true << QMessageBox::Yes << 2 << false;
    QTest::newRow("modified, specifications tab, Yes") << 3 << true << QMessageBox::Yes << 3 << false;
    QTest::newRow("modified, No") << 2 << true << QMessageBox::No << -1 << false;
    QTest::newRow("edited, editor left open, Yes") << 2 << true << QMessageBox::Yes << 2 << true;
}

void TstGwrs::closeRoad()
{
    QFETCH(int, tab);
    QFETCH(bool, modify);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, savingTab);
    QFETCH(bool, leftOpen);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp));
    TWorkWindow* window = rig.OpenInWindow();
    QSignalSpy closed(window, &TWorkWindow::windowClosed);
    QVERIFY(rig.WaitForSettings());
    QByteArray edited = FactoryBlock();
    if (leftOpen) {
        rig.view->setCurrentIndex(tab);
        TDeviceslistTable* table = rig.Table();
        auto* spin = qobject_cast<QSpinBox*>(OpenFocusedEditor(
            table, table->QTableView::model()->index(table->RowOfRecord(0), TDeviceslistTable::SlaveIdColumn)));
        QVERIFY(spin);
        spin->setValue(42);
        QVERIFY(!rig.Modified());
        edited = SampleBlock();
        Put32(edited, 528 + 4, 42);
        StoreCrc32Trailer(edited);
    } else if (modify) {
        QVERIFY(rig.Reset(rig.view->SettingsWidget()));
    }
    rig.view->setCurrentIndex(tab);

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    if (answer != QMessageBox::NoButton)
        answerer.Answer(answer);
    window->close();

    // The page of the saving tab has its write under way.
    QList<TSettingsWidgetBase*> pages{rig.view->SettingsWidget(), rig.view->DeviceslistWidget(),
                                      rig.view->SpecificationsWidget()};
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(pages.at(i)->IsTransferBusy(), savingTab == i + 1);

    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
    QCOMPARE(answerer.CountText(kSaveQuestion), modify ? 1 : 0);
    const QByteArray onInstrument = savingTab > 0 ? edited : SampleBlock();
    QCOMPARE(rig.sim.HoldingImage(2000, kBlockSize).toHex(' '), onInstrument.toHex(' '));
    QCOMPARE(FramesOf(rig.sim.Log(), 16).size(), savingTab > 0 ? 10 : 0);

    // Polling ended with the close.
    const int polls = FramesOf(rig.sim.Log(), 4).size();
    QTest::qWait(300);
    QVERIFY(rig.view->MonitorWidget()->IsClosed());
    QCOMPARE(FramesOf(rig.sim.Log(), 4).size(), polls);
}

void TstGwrs::destroyedWithEditorOpen_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("tab");
    // A row of the settings tree, or a column of the device table, or the
    // name row of the first specification.
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("inWindow");

    QTest::newRow("settings address") << int(kGateway) << 1 << kAddressRow << -1 << false;
    QTest::newRow("settings object login, cloud") << int(kCloudGateway) << 1 << QStringLiteral("Логин объекта")
                                                  << -1 << true;
    QTest::newRow("devices slave id") << int(kGateway) << 2 << QString() << int(TDeviceslistTable::SlaveIdColumn)
                                      << true;
    QTest::newRow("devices specification") << int(kGateway) << 2 << QString()
                                           << int(TDeviceslistTable::SpecColumn) << false;
    QTest::newRow("devices model, cloud") << int(kCloudGateway) << 2 << QString()
                                          << int(TDeviceslistTable::ModelColumn) << false;
    QTest::newRow("specification name") << int(kGateway) << 3 << QString() << -1 << true;
}

void TstGwrs::destroyedWithEditorOpen()
{
    // The editor commits when the focus leaves it, which destroying the
    // view brings about: that must happen while the block, the model names
    // and the groups it writes through still exist.
    QFETCH(int, type);
    QFETCH(int, tab);
    QFETCH(QString, row);
    QFETCH(int, column);
    QFETCH(bool, inWindow);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, uint16_t(type)));
    if (inWindow)
        rig.OpenInWindow();
    else
        rig.Open();
    rig.view->setCurrentIndex(tab);
    QVERIFY(rig.WaitForSettings());

    QAbstractItemView* itemView = nullptr;
    QModelIndex index;
    if (tab == 1) {
        QTreeWidget* tree = rig.SettingsTree();
        QTreeWidgetItem* item = FindRow(tree, row);
        QVERIFY(item);
        itemView = tree;
        index = tree->indexFromItem(item, 1);
    } else if (tab == 2) {
        TDeviceslistTable* table = rig.Table();
        QVERIFY(!table->isRowHidden(table->RowOfRecord(0)));
        QVERIFY(!table->isColumnHidden(column));
        itemView = table;
        index = table->QTableView::model()->index(table->RowOfRecord(0), column);
    } else {
        QTreeWidget* tree = rig.SpecsTree();
        itemView = tree;
        index = tree->indexFromItem(tree->topLevelItem(2)->child(0)->child(0), 1);
    }
    QVERIFY(rig.DestroyWithEditorOpen(itemView, index));
}

void TstGwrs::destroyedMidExchange_data()
{
    QTest::addColumn<QString>("button"); // empty: the monitor's poll
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("reg");
    QTest::newRow("poll") << QString() << 4 << 0;
    QTest::newRow("read") << QStringLiteral("Читать") << 3 << 2000;
    QTest::newRow("save") << QStringLiteral("Сохранить") << 16 << 2000;
}

void TstGwrs::destroyedMidExchange()
{
    // The view goes while the worker still fills or sends a page's image:
    // the exchange ends unseen, with no message and no write into freed
    // memory.
    QFETCH(QString, button);
    QFETCH(int, function);
    QFETCH(int, reg);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp));
    rig.OpenInWindow();
    rig.view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());
    // The answer stays on the wire until the view is going.
    rig.sim.Hold(function, reg);
    const int framesBefore = int(FramesOf(rig.sim.Log(), uint8_t(function)).size());

    TMessageBoxAnswerer answerer(QMessageBox::No);
    if (!button.isEmpty())
        QTest::mouseClick(FindButton(rig.view->SettingsWidget(), button), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(FramesOf(rig.sim.Log(), uint8_t(function)).size() > framesBefore, 12000);
    QVERIFY(rig.DestroyMidExchange(function, reg));
    QTest::qWait(100);
    QVERIFY(answerer.Seen().isEmpty());
}

QTEST_MAIN(TstGwrs)
#include "tst_gwrs.moc"

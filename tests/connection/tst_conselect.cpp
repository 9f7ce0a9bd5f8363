// The connection window end to end: identification over TCP and RTU against
// the libmodbus simulator, family dispatch, failure boxes, work window titles,
// the connect button, and the lifetime of replaced work windows.

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

#include <cstring>
#include <memory>
#include <vector>

#include "app/Resources.h"
#include "connection/TConSelectWindow.h"
#include "connection/TFamilyViewFactory.h"
#include "connection/TMbrtuconWidget.h"
#include "connection/TMbtcpipconWidget.h"
#include "connection/TSerialPortList.h"
#include "connection/TWorkWindow.h"
#include "families/TMainWidgetBase.h"
#include "families/gwbt/TGwbtSettingsBlock.h"
#include "families/gwrs/TGwrsSettingsBlock.h"
#include "families/qiv/TQivSettingsBlock.h"
#include "modbus/ModbusClientBase.h"
#include "settings/TDevInfo.h"
#include "settings/TSettingsWidgetBase.h"
#include "settings/items/TBtdeviceslistTable.h"
#include "settings/items/TDeviceslistTable.h"
#include "support/DefaultsInUse.h"
#include "support/FamilyRig.h"
#include "support/FocusedEditor.h"
#include "support/InstrumentSimulator.h"
#include "support/MemoryImage.h"
#include "support/MessageBoxAnswerer.h"
#include "support/PlaceholderView.h"
#include "support/ReleaseWhenWaiting.h"
#include "widgets/TButton.h"
#include "widgets/TLabel.h"
#include "widgets/TOpenBoxes.h"
#include "widgets/TTab.h"

using TFamily = TFamilyViewFactory::TFamily;
using TRequest = ModbusClientBase::TRequest;

namespace {

// The identification record as the instrument's memory image.
QByteArray IdentImage(uint16_t type, uint16_t firmware = 0x1103, uint32_t serial = 100000)
{
    TDevInfo info{};
    info.DeviceType = type;
    info.FirmwareVersion = firmware;
    info.SerialHigh = uint16_t(serial >> 16);
    info.SerialLow = uint16_t(serial & 0xFFFF);
    return QByteArray(reinterpret_cast<const char*>(&info), int(sizeof(info)));
}

QList<TLoggedFrame> FramesOf(const TInstrumentSimulator& sim, int function, int reg = -1)
{
    QList<TLoggedFrame> frames;
    for (const TLoggedFrame& f : sim.Log()) {
        if (f.Function() == function && (reg < 0 || f.FirstRegister() == reg))
            frames.append(f);
    }
    return frames;
}

// ---------------------------------------------------------------- fake views

struct TCreated
{
    TFamily family;
    QPointer<QWidget> view;
    ModbusClientBase* client;
    const char* descriptor;
    QByteArray bytes;   // the record as it was when the view was created
};
std::vector<TCreated> gCreated;
bool gDestroyedWhileBusy = false;
int gBusyViewsDestroyed = 0;

// Stands for a family view: records what the dispatch handed it.
class TRecordingView : public QWidget
{
public:
    TRecordingView(TFamily family, ModbusClientBase* client, const char* descriptor, QWidget* parent)
        : QWidget(parent), client(client), descriptor(descriptor)
    {
        setMinimumSize(800, 400);
        resize(800, 400);
        gCreated.push_back({family, this, client, descriptor, QByteArray(descriptor, 12)});
    }
    QByteArray Record() const { return QByteArray(descriptor, 12); }

protected:
    ModbusClientBase* client;
    const char* descriptor;
};

// A view whose close starts a long write (three exchanges) and queues one
// more read behind it, as a save started on closing and a late poll would.
class TBusyView : public TRecordingView
{
public:
    TBusyView(TFamily family, ModbusClientBase* client, const char* descriptor, QWidget* parent)
        : TRecordingView(family, client, descriptor, parent),
          save(block, int(sizeof(block)), 16, 2000, 24, 1),
          poll(pollBuffer, int(sizeof(pollBuffer)), 4, 600, 2, 1)
    {
        for (size_t i = 0; i < sizeof(block); ++i)
            block[i] = uint8_t(0xA0 + i);
        save.bytesPerRequest = 16;
    }
    ~TBusyView() override
    {
        if (client->IsBusy(&save) || client->IsBusy(&poll))
            gDestroyedWhileBusy = true;
        ++gBusyViewsDestroyed;
    }
    QList<TRequest*> Requests() const
    {
        return {const_cast<TRequest*>(&save), const_cast<TRequest*>(&poll)};
    }
    TRequest save;
    TRequest poll;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        client->AddRequest(&save);
        client->AddRequest(&poll);
        event->accept();
    }

private:
    uint8_t block[48];
    uint8_t pollBuffer[4] = {};
};

// A view whose close can be refused, outright or put off as a view puts
// it off while the save it started on closing runs.
class TRefusingView : public TRecordingView
{
    Q_OBJECT

public:
    TRefusingView(ModbusClientBase* client, const char* descriptor, QWidget* parent)
        : TRecordingView(TFamily::Transmitter, client, descriptor, parent)
    {
    }
    bool IsClosePutOff() const { return putOff; }

    bool refuse = false;
    bool putsOff = false;
    bool putOff = false;

signals:
    void CloseAbandoned();

protected:
    void closeEvent(QCloseEvent* event) override
    {
        putOff = refuse && putsOff;
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

// A view that puts a notice up after its window has closed, as one whose
// transfer ends just then; the test says when.
class TLateNoticeView : public TRecordingView
{
public:
    TLateNoticeView(ModbusClientBase* client, const char* descriptor, QWidget* parent)
        : TRecordingView(TFamily::Transmitter, client, descriptor, parent)
    {
    }
    // Called queued, from the event loop, as a transfer's end comes.
    void PutNoticeUp()
    {
        QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("Время установлено"), QMessageBox::Ok,
                        this);
        TOpenBoxes::Exec(box);
    }
};

bool gUseBusyViews = false;

TFamilyViewFactory::TView CreateFake(TFamily family, ModbusClientBase* client, const char* descriptor,
                                     QWidget* parent)
{
    if (gUseBusyViews) {
        auto* view = new TBusyView(family, client, descriptor, parent);
        return {view, [view] { return TFamilyViewFactory::TRequestList(view->Requests()); }, {}, {}};
    }
    return {new TRecordingView(family, client, descriptor, parent), {}, {}, {}};
}

QList<TSerialPortDescription> gPorts;

TWorkWindow* VisibleWorkWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* work = qobject_cast<TWorkWindow*>(w);
        if (work && work->isVisible())
            return work;
    }
    return nullptr;
}

int WorkWindowCount()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<TWorkWindow*>(w) != nullptr;
    return n;
}

// On the transmitter view of `work`: its settings tab, once the address
// row shows `shown`, with an editor left open on that row holding `typed`.
// The view, or null.
QTabWidget* EditAddressLeftOpen(TWorkWindow* work, int shown = 17, int typed = 42)
{
    auto* view = qobject_cast<QTabWidget*>(work->MainWidget());
    if (!view)
        return nullptr;
    view->setCurrentIndex(1);
    QTreeWidget* tree = nullptr;
    QTreeWidgetItem* address = nullptr;
    const QDeadlineTimer deadline(8000);
    while (!address && !deadline.hasExpired()) {
        for (QTreeWidget* t : view->widget(1)->findChildren<QTreeWidget*>())
            for (QTreeWidgetItemIterator it(t); *it; ++it)
                if ((*it)->text(0) == QStringLiteral("Сетевой адрес Modbus")
                    && (*it)->text(1) == QString::number(shown) && t->isEnabled()) {
                    tree = t;
                    address = *it;
                }
        if (!address)
            QTest::qWait(10);
    }
    if (!address)
        return nullptr;
    auto* spin = qobject_cast<QSpinBox*>(OpenFocusedEditor(tree, tree->indexFromItem(address, 1)));
    if (!spin)
        return nullptr;
    spin->setValue(typed);
    return view;
}

// ---------------------------------------------------------------- boxes of a view

// How a row brings a box of the view up.
enum class TBoxRoad {
    Reset,          // "Сбросить"
    Read,           // "Читать" over changed settings
    CloudHost,      // "Сохранить" on a cloud instrument, the broker host emptied
    Clock,          // "Уст.время", the click coming while its notice is up
    ClockUnderWay,  // "Уст.время", the click coming while the clock is being set
    RsDelete,       // a used row's delete button, RS-485 gateway
    BtDelete,       // a used row's delete button, Bluetooth gateway
    Saved,          // "Сохранить"
    BrokenSave,     // "Сохранить", the instrument refusing its second exchange
    CloseQuestion,  // closing the window over changed settings
};

// The instrument a row's view is opened on.
struct TBoxInstrument
{
    uint16_t type;
    QByteArray block;
};

const QByteArray kHeldHost("broker.held.test");

template <class Block>
QByteArray ZeroedImage(void (*fill)(Block&))
{
    Block block;
    std::memset(static_cast<void*>(&block), 0, sizeof block);
    fill(block);
    QByteArray image = ImageOf(block);
    StoreCrc32Trailer(image);
    return image;
}

TBoxInstrument BoxInstrument(TBoxRoad road)
{
    switch (road) {
    case TBoxRoad::Reset:
    case TBoxRoad::Read:
    case TBoxRoad::CloseQuestion:
        return {0x0C01, WithCrc32Trailer(LeUint32(17) + LeUint32(3) + LeUint32(1) + LeUint32(0) + LeUint32(1))};
    case TBoxRoad::RsDelete:
        return {0x0802, ZeroedImage<TGwrsSettingsBlock>([](TGwrsSettingsBlock& b) {
                    b.devices[0] = {0, 7, 0, TRsDevice::FirstModelCode, 0, 1};
                })};
    case TBoxRoad::BtDelete:
        return {0x0812, ZeroedImage<TGwbtSettingsBlock::Ethernet>([](TGwbtSettingsBlock::Ethernet& b) {
                    b.devices.devices[0].mac[0] = 0x2010;
                    b.devices.devices[0].mac[1] = 0x4030;
                    b.devices.devices[0].mac[2] = 0x6050;
                    b.devices.silenceTimeout = 5;
                })};
    default:
        // A cloud logger on Wi-Fi that holds a broker host.
        return {0x0444, ZeroedImage<TQivSettingsBlock::Wifi2>([](TQivSettingsBlock::Wifi2& b) {
                    std::memcpy(b.broker.host, kHeldHost.constData(), size_t(kHeldHost.size()));
                })};
    }
}

QList<TSettingsWidgetBase*> SettingsPages(QTabWidget* view)
{
    QList<TSettingsWidgetBase*> pages;
    for (int i = 0; view && i < view->count(); ++i)
        if (auto* page = qobject_cast<TSettingsWidgetBase*>(view->widget(i)))
            pages.append(page);
    return pages;
}

// No transfer of the view is under way and its pages take clicks again.
bool ViewIdle(QTabWidget* view)
{
    for (TSettingsWidgetBase* page : SettingsPages(view))
        if (page->IsTransferBusy() || !page->isEnabled())
            return false;
    return true;
}

bool Modified(QTabWidget* view)
{
    bool modified = false;
    if (auto* frame = qobject_cast<TMainWidgetBase*>(view))
        frame->AreModifed(modified);
    return modified;
}

// Makes the tab that holds a `Table` current; its button of record 0's
// row, or null.
template <class Table>
TButton* DeleteButtonOfFirstRecord(QTabWidget* view)
{
    for (int i = 0; i < view->count(); ++i) {
        auto* table = view->widget(i)->findChild<Table*>();
        if (!table)
            continue;
        view->setCurrentIndex(i);
        const QModelIndex cell = table->QTableView::model()->index(table->RowOfRecord(0), Table::DeleteColumn);
        return qobject_cast<TButton*>(table->indexWidget(cell));
    }
    return nullptr;
}

} // namespace

class TestConSelect : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TConSelectWindow> window;
    std::unique_ptr<TInstrumentSimulator> tcp;
    std::unique_ptr<TInstrumentSimulator> rtu;
    QList<TFamilyViewFactory::TCreator> saved;
    QTemporaryDir workDir;
    // Answers every box, so that an unexpected one fails the test instead of
    // blocking it.
    std::unique_ptr<TMessageBoxAnswerer> answerer;
    int expectedBoxes = 0;

    TTab* Tab() { return window->findChild<TTab*>(); }
    TButton* ConnectButton()
    {
        for (TButton* b : window->findChildren<TButton*>()) {
            if (b->text() == QStringLiteral("Подключить"))
                return b;
        }
        return nullptr;
    }
    QComboBox* AddressCombo() { return window->findChild<TMbtcpipconWidget*>()->findChild<QComboBox*>(); }

    void OpenWindow()
    {
        window = std::make_unique<TConSelectWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Light stand-ins of each family's size that show the identity group.
    void UsePlaceholders()
    {
        for (TFamily f : {TFamily::Logger, TFamily::Transmitter, TFamily::BluetoothGateway, TFamily::Rs485Gateway}) {
            saved.append(TFamilyViewFactory::SetCreator(f, [f](ModbusClientBase* c, const char* d, QWidget* p) {
                return TPlaceholderView::Create(f, c, d, p);
            }));
        }
    }

    void UseFakeViews()
    {
        for (TFamily f : {TFamily::Logger, TFamily::Transmitter, TFamily::BluetoothGateway, TFamily::Rs485Gateway}) {
            saved.append(TFamilyViewFactory::SetCreator(f, [f](ModbusClientBase* c, const char* d, QWidget* p) {
                return CreateFake(f, c, d, p);
            }));
        }
    }

    // The views are made as the factory makes a real family's view, which
    // tells whether it puts a close off and when one came to nothing.
    void UseRefusingViews()
    {
        for (TFamily f : {TFamily::Logger, TFamily::Transmitter, TFamily::BluetoothGateway, TFamily::Rs485Gateway})
            saved.append(TFamilyViewFactory::SetCreator(f, &TFamilyViewFactory::CreateView<TRefusingView>));
    }

    // Types the address into the network page and clicks "Подключить".
    void ConnectTcp(const QString& address)
    {
        Tab()->setCurrentIndex(1);
        AddressCombo()->lineEdit()->setText(address);
        QTRY_VERIFY(ConnectButton()->isEnabled());
        QTest::mouseClick(ConnectButton(), Qt::LeftButton);
    }
    void ConnectTcp() { ConnectTcp(QStringLiteral("127.0.0.1:%1").arg(tcp->TcpPort())); }

    void ConnectRtu()
    {
        Tab()->setCurrentIndex(0);
        QTRY_VERIFY(ConnectButton()->isEnabled());
        QTest::mouseClick(ConnectButton(), Qt::LeftButton);
    }

    // The serial tests need socat's pseudo-terminals, as every RTU test does:
    // without them they fail rather than pass unseen.
    bool StartRtu()
    {
        rtu = std::make_unique<TInstrumentSimulator>();
        if (!rtu->StartRtu())
            return false;
        TSerialPortDescription port;
        port.portName = rtu->RtuPortName();
        gPorts = {port};
        return true;
    }

private slots:
    void initTestCase()
    {
        InitResources();
        QVERIFY(workDir.isValid());
        QVERIFY(QDir::setCurrent(workDir.path()));
        TSerialPortList::SetSource([] { return gPorts; });
    }

    void init()
    {
        QFile::remove(QStringLiteral("ini.xml"));
        gCreated.clear();
        gDestroyedWhileBusy = false;
        gBusyViewsDestroyed = 0;
        gUseBusyViews = false;
        gPorts.clear();
        expectedBoxes = 0;
        answerer = std::make_unique<TMessageBoxAnswerer>();
        tcp = std::make_unique<TInstrumentSimulator>();
        QVERIFY(tcp->StartTcp());
    }

    void cleanup()
    {
        const int boxes = answerer->Count();
        answerer.reset();
        window.reset();
        QTRY_COMPARE(WorkWindowCount(), 0);
        const QList<TFamily> families = {TFamily::Logger, TFamily::Transmitter, TFamily::BluetoothGateway,
                                         TFamily::Rs485Gateway};
        for (int i = 0; i < saved.size(); ++i)
            TFamilyViewFactory::SetCreator(families.at(i), saved.at(i));
        saved.clear();
        tcp.reset();
        rtu.reset();
        if (expectedBoxes >= 0)
            QCOMPARE(boxes, expectedBoxes);
    }

    // ------------------------------------------------------------ identification

    void identificationFrameOverTcp()
    {
        UseFakeViews();
        tcp->SetHoldingImage(0, IdentImage(0x0C02));
        OpenWindow();
        ConnectTcp();
        QTRY_VERIFY(VisibleWorkWindow());
        const QList<TLoggedFrame> log = tcp->Log();
        QCOMPARE(log.size(), 1);
        // MBAP: any transaction id, protocol 0, length 6, unit 247; read
        // holding registers 0..5.
        QCOMPARE(log.at(0).frame.mid(2).toHex(' '), QByteArray("00 00 00 06 f7 03 00 00 00 06"));
    }

    void identificationFramesOverRtu()
    {
        QVERIFY(StartRtu());
        UseFakeViews();
        // No family bits: the legacy read of input registers 100..105 follows.
        rtu->SetHoldingImage(0, IdentImage(0x0000));
        rtu->SetInputImage(100, RegistersToImage({0x0000, 0x0108, 0x0002, 0x0015, 0x0000, 0x0007}));
        OpenWindow();
        ConnectRtu();
        QTRY_VERIFY(VisibleWorkWindow());
        const QList<TLoggedFrame> log = rtu->Log();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(0).frame.toHex(' '), QByteArray("f7 03 00 00 00 06 d1 5e"));
        QCOMPARE(log.at(1).frame.toHex(' '), QByteArray("f7 04 00 64 00 06 25 41"));
        QCOMPARE(gCreated.size(), size_t(1));
        QCOMPARE(gCreated.at(0).family, TFamily::Transmitter);
    }

    // The record the view receives holds the registers in the landed order.
    void recordLandsInClientOrder()
    {
        UseFakeViews();
        tcp->SetHoldingImage(0, RegistersToImage({0x0C01, 0x0000, 0x1103, 0x0001, 0x86A0, 0x0000}));
        OpenWindow();
        ConnectTcp();
        QTRY_VERIFY(VisibleWorkWindow());
        QCOMPARE(gCreated.size(), size_t(1));
        QCOMPARE(gCreated.at(0).bytes.toHex(' '), QByteArray("00 00 01 0c 01 00 03 11 00 00 a0 86"));
        const auto* info = reinterpret_cast<const TDevInfo*>(gCreated.at(0).descriptor);
        QCOMPARE(info->DeviceType, uint16_t(0x0C01));
        QCOMPARE(info->FirmwareVersion, uint16_t(0x1103));
        QCOMPARE(info->SerialNumber(), 100000u);
    }

    void dispatch_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("frames");
        QTest::newRow("transmitter with Ethernet") << 0x0C02 << int(TFamily::Transmitter) << 1;
        QTest::newRow("Bluetooth gateway") << 0x0811 << int(TFamily::BluetoothGateway) << 1;
        QTest::newRow("RS-485 gateway") << 0x0801 << int(TFamily::Rs485Gateway) << 1;
        QTest::newRow("logger") << 0x0405 << int(TFamily::Logger) << 1;
        QTest::newRow("legacy transmitter from register 0") << 0x0105 << int(TFamily::Transmitter) << 1;
        QTest::newRow("legacy 0x0101") << 0x0101 << int(TFamily::Transmitter) << 1;
        QTest::newRow("legacy 0x0106") << 0x0106 << int(TFamily::Transmitter) << 1;
        QTest::newRow("legacy 0x0108") << 0x0108 << int(TFamily::Transmitter) << 1;
    }
    void dispatch()
    {
        QFETCH(int, type);
        QFETCH(int, family);
        QFETCH(int, frames);
        UseFakeViews();
        tcp->SetHoldingImage(0, IdentImage(uint16_t(type)));
        OpenWindow();
        ConnectTcp();
        QTRY_VERIFY(VisibleWorkWindow());
        QCOMPARE(gCreated.size(), size_t(1));
        QCOMPARE(int(gCreated.at(0).family), family);
        QCOMPARE(tcp->Log().size(), frames);
        QVERIFY(!window->isVisible());
        // The view lives in the new work window.
        QCOMPARE(VisibleWorkWindow()->MainWidget(), gCreated.at(0).view.data());
    }

    void legacyConversion()
    {
        UseFakeViews();
        tcp->SetHoldingImage(0, IdentImage(0x0000, 0x7777, 0x00050006));
        tcp->SetInputImage(100, RegistersToImage({0x1234, 0x0108, 0xFFF2, 0xF015, 0x0003, 0x0004}));
        OpenWindow();
        ConnectTcp();
        QTRY_VERIFY(VisibleWorkWindow());
        QCOMPARE(gCreated.size(), size_t(1));
        QCOMPARE(gCreated.at(0).family, TFamily::Transmitter);
        const auto* info = reinterpret_cast<const TDevInfo*>(gCreated.at(0).descriptor);
        QCOMPARE(info->DeviceType, uint16_t(0x0108));
        // Only the low 4 bits of 102 and the low 12 of 103 make the version.
        QCOMPARE(info->FirmwareVersion, uint16_t(0x2015));
        QCOMPARE(info->SerialHigh, uint16_t(0x0003));
        QCOMPARE(info->SerialLow, uint16_t(0x0004));
        QCOMPARE(VisibleWorkWindow()->windowTitle(),
                 QStringLiteral("Соединение c ВЕСК-М.E через TCP/IP - 127.0.0.1 : %1").arg(tcp->TcpPort()));
    }

    // ------------------------------------------------------------ failures

    void failureBoxes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("identException");
        QTest::addColumn<int>("legacyType");
        QTest::addColumn<int>("legacyException");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<int>("frames");
        QTest::newRow("identification refused")
            << 0x0C02 << 2 << 0 << -1 << QStringLiteral("Неверный адрес данных") << 1;
        QTest::newRow("legacy read refused")
            << 0x1000 << -1 << 0 << 4 << QStringLiteral("Неисправимая ошибка прибора") << 2;
        QTest::newRow("unknown family and legacy type")
            << 0x1000 << -1 << 0x0102 << -1 << QStringLiteral("Устройство ??? не поддерживается") << 2;
    }
    void failureBoxes()
    {
        QFETCH(int, type);
        QFETCH(int, identException);
        QFETCH(int, legacyType);
        QFETCH(int, legacyException);
        QFETCH(QString, informative);
        QFETCH(int, frames);
        UseFakeViews();
        tcp->SetHoldingImage(0, IdentImage(uint16_t(type)));
        tcp->SetInputImage(100, RegistersToImage({0, uint16_t(legacyType), 0, 0, 0, 0}));
        if (identException >= 0)
            tcp->SetException(3, 0, identException);
        if (legacyException >= 0)
            tcp->SetException(4, 100, legacyException);
        OpenWindow();
        expectedBoxes = 1;
        ConnectTcp();
        QVERIFY(answerer->WaitForBoxes(1, 15000));
        const TMessageBoxAnswerer::TSeenBox box = answerer->Seen().at(0);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.text, QStringLiteral("Ошибка при подключении"));
        QCOMPARE(box.informativeText, informative);
        QCOMPARE(tcp->Log().size(), frames);
        // Back to idle: enabled, shown, ready for another attempt.
        QTRY_VERIFY(window->isEnabled());
        QVERIFY(window->isVisible());
        QVERIFY(!window->IsConnecting());
        QVERIFY(gCreated.empty());
        QCOMPARE(WorkWindowCount(), 0);
        QVERIFY(!QApplication::overrideCursor());
    }

    void timeoutOverRtuShowsItsText()
    {
        QVERIFY(StartRtu());
        UseFakeViews();
        rtu->SetSilent(3, 0);
        OpenWindow();
        expectedBoxes = 1;
        ConnectRtu();
        QVERIFY(answerer->WaitForBoxes(1, 15000));
        QCOMPARE(answerer->Seen().at(0).text, QStringLiteral("Ошибка при подключении"));
        QCOMPARE(answerer->Seen().at(0).informativeText, QStringLiteral("Таймаут подключения"));
        QCOMPARE(answerer->Seen().at(0).informativeText, ModbusClientBase::ErrorText(23));
        // A new attempt works once the instrument answers.
        rtu->ClearFaults();
        rtu->SetHoldingImage(0, IdentImage(0x0C00));
        QTRY_VERIFY(window->isEnabled());
        QTest::mouseClick(ConnectButton(), Qt::LeftButton);
        QTRY_VERIFY(VisibleWorkWindow());
    }

    // ------------------------------------------------------------ titles and placeholder

    void titleOverTcpWithPlaceholder()
    {
        UsePlaceholders();
        tcp->SetHoldingImage(0, IdentImage(0x0C02));
        OpenWindow();
        // Octets are decimal: the client and the title get the canonical
        // address, the history what was typed.
        ConnectTcp(QStringLiteral("127.000.000.001:%1").arg(tcp->TcpPort()));
        QTRY_VERIFY(VisibleWorkWindow());
        TWorkWindow* work = VisibleWorkWindow();
        QCOMPARE(work->windowTitle(),
                 QStringLiteral("Соединение c ВЕСК-М.E через TCP/IP - 127.0.0.1 : %1").arg(tcp->TcpPort()));
        QCOMPARE(AddressCombo()->itemText(0), QStringLiteral("127.000.000.001:%1").arg(tcp->TcpPort()));

        // The view handed the record: the stand-in of the family's size
        // shows the identity group, and the window takes its width.
        auto* placeholder = qobject_cast<TPlaceholderView*>(work->MainWidget());
        QVERIFY(placeholder);
        QCOMPARE(placeholder->minimumSize(), QSize(800, 400));
        QCOMPARE(work->width(), 800);
        QTreeWidget* tree = placeholder->findChild<QTreeWidget*>();
        QVERIFY(tree);
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("О приборе"));
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(1), QStringLiteral("ВЕСК-М.E"));
        QCOMPARE(tree->topLevelItem(0)->child(2)->text(1), QStringLiteral("0000100000"));
    }

    void titleOverRtu()
    {
        QVERIFY(StartRtu());
        UseFakeViews();
        rtu->SetHoldingImage(0, IdentImage(0x0811));
        OpenWindow();
        ConnectRtu();
        QTRY_VERIFY(VisibleWorkWindow());
        QCOMPARE(VisibleWorkWindow()->windowTitle(),
                 QStringLiteral("Соединение c GW-BT/RS через последовательный порт - ") + rtu->RtuPortName());
        QCOMPARE(gCreated.at(0).family, TFamily::BluetoothGateway);
    }

    // ------------------------------------------------------------ connect button and window

    void connectButtonFollowsCurrentPage()
    {
        OpenWindow();
        TButton* button = ConnectButton();
        // No serial port: the serial page cannot open.
        QCOMPARE(Tab()->currentIndex(), 0);
        QTRY_VERIFY(!button->isEnabled());
        Tab()->setCurrentIndex(1);
        QTRY_VERIFY(button->isEnabled());   // 127.0.0.1:502 from the empty history

        // A signal from the page that is not shown changes nothing.
        auto* network = window->findChild<TMbtcpipconWidget*>();
        auto* serial = window->findChild<TMbrtuconWidget*>();
        emit serial->CanOpenSetEnabled(false, 0);
        QTest::qWait(50);
        QVERIFY(button->isEnabled());

        AddressCombo()->lineEdit()->setText(QStringLiteral("192.168.0.5"));
        QTRY_VERIFY(!button->isEnabled());
        QCOMPARE(AddressCombo()->styleSheet(), QStringLiteral("border: 2px solid red;"));
        AddressCombo()->lineEdit()->setText(QStringLiteral("192.168.0.5:502"));
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(AddressCombo()->styleSheet(), QString());

        Tab()->setCurrentIndex(0);
        QTRY_VERIFY(!button->isEnabled());
        emit network->CanOpenSetEnabled(true, 1);
        QTest::qWait(50);
        QVERIFY(!button->isEnabled());

        // A port appears: the rescan enables the button while its page is shown.
        TSerialPortDescription port;
        port.portName = QStringLiteral("COM3");
        gPorts = {port};
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
    }

    void windowIsFramelessAndSized()
    {
        OpenWindow();
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(window->windowTitle(), QStringLiteral("Конфигуратор"));
        QCOMPARE(Tab()->width(), 640);
        QCOMPARE(Tab()->count(), 2);
        QCOMPARE(Tab()->tabText(0), QStringLiteral("Последовательный порт"));
        QCOMPARE(Tab()->tabText(1), QStringLiteral("Сетевое подключение"));
        auto* close = window->findChild<TButton*>(QStringLiteral("closeButton"));
        QVERIFY(close);
        QCOMPARE(close->width(), 40);
        QCOMPARE(close->height(), 44);
    }

    void closeRefusedWhileConnecting()
    {
        UseFakeViews();
        tcp->SetHoldingImage(0, IdentImage(0x0C02));
        tcp->Hold(3, 0);   // the identification runs until the close has been tried
        OpenWindow();
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        ConnectTcp();
        QTRY_VERIFY(window->IsConnecting());
        QVERIFY(!window->isEnabled());
        QVERIFY(QApplication::overrideCursor());
        QTest::mouseClick(window->findChild<TButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        tcp->Release(3, 0);
        QTRY_VERIFY_WITH_TIMEOUT(VisibleWorkWindow(), 10000);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(lastClosed.count(), 0);
    }

    // Queued clicks and Enter while an identification runs start nothing.
    void noReentryWhileConnecting()
    {
        UseFakeViews();
        tcp->SetHoldingImage(0, IdentImage(0x0C02));
        tcp->Hold(3, 0);   // the identification runs until every press has come
        OpenWindow();
        Tab()->setCurrentIndex(1);
        AddressCombo()->lineEdit()->setText(QStringLiteral("127.0.0.1:%1").arg(tcp->TcpPort()));
        QTRY_VERIFY(ConnectButton()->isEnabled());
        ConnectButton()->click();
        ConnectButton()->click();
        auto* network = window->findChild<TMbtcpipconWidget*>();
        emit network->MakeConnect();
        QTRY_VERIFY(window->IsConnecting());
        QMetaObject::invokeMethod(window.get(), "ConOpenButClick", Qt::DirectConnection);
        tcp->Release(3, 0);
        QTRY_VERIFY_WITH_TIMEOUT(VisibleWorkWindow(), 10000);
        QTest::qWait(300);
        QCOMPARE(tcp->Log().size(), 1);
        QCOMPARE(gCreated.size(), size_t(1));
        QCOMPARE(WorkWindowCount(), 1);
    }

    void closingWorkWindowBringsConnectionWindowBack()
    {
        UseFakeViews();
        tcp->SetHoldingImage(0, IdentImage(0x0C02));
        OpenWindow();
        ConnectTcp();
        QTRY_VERIFY(VisibleWorkWindow());
        QPointer<TWorkWindow> first = VisibleWorkWindow();
        QVERIFY(first->close());
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(Tab()->currentIndex(), 1);
        QCOMPARE(AddressCombo()->currentText(), QStringLiteral("127.0.0.1:%1").arg(tcp->TcpPort()));
        // Not deleted on close, only when the next connection succeeds.
        QVERIFY(first);
        QTest::mouseClick(ConnectButton(), Qt::LeftButton);
        QTRY_VERIFY(VisibleWorkWindow());
        QVERIFY(VisibleWorkWindow() != first.data());
        QTRY_VERIFY(!first);
        QCOMPARE(WorkWindowCount(), 1);
    }

    // ------------------------------------------------------------ lifetime of replaced windows

    // The old view's save is running on the TCP client when a connection over
    // the serial page succeeds: its queued read is withdrawn, the save ends on
    // the old instrument, and only then is the old window freed.
    void replacedWindowOutlivesItsRunningRequest()
    {
        QVERIFY(StartRtu());
        UseFakeViews();
        gUseBusyViews = true;
        tcp->SetHoldingImage(0, IdentImage(0x0C02, 0x1001, 1));
        // The save's last chunk stays on the wire until the checks below.
        tcp->Hold(16, 2016);
        rtu->SetHoldingImage(0, IdentImage(0x0811, 0x1002, 2));
        OpenWindow();
        ConnectTcp();
        QTRY_VERIFY(VisibleWorkWindow());
        QPointer<QWidget> oldView = gCreated.at(0).view;
        auto* busy = static_cast<TBusyView*>(oldView.data());
        QPointer<TWorkWindow> oldWindow = VisibleWorkWindow();

        oldWindow->close();
        QTRY_VERIFY(window->isVisible());
        QVERIFY(tcp->WaitForFrames(4, 5000));   // identification, then the save's three chunks
        ConnectRtu();
        QTRY_VERIFY(VisibleWorkWindow());
        QCOMPARE(gCreated.size(), size_t(2));

        // The save is still on the wire: the old window and view stay, and the
        // old view still shows its own instrument.
        QVERIFY(oldView);
        QVERIFY(oldWindow);
        QVERIFY(!oldWindow->isVisible());
        QVERIFY(gCreated.at(0).client->IsBusy(&busy->save));
        QCOMPARE(busy->Record(), IdentImage(0x0C02, 0x1001, 1));
        QCOMPARE(gCreated.at(1).bytes, IdentImage(0x0811, 0x1002, 2));
        QVERIFY(gCreated.at(1).descriptor != gCreated.at(0).descriptor);

        tcp->Release(16, 2016);
        QTRY_VERIFY_WITH_TIMEOUT(!oldWindow, 10000);
        QVERIFY(!gDestroyedWhileBusy);
        QCOMPARE(gBusyViewsDestroyed, 1);
        QCOMPARE(FramesOf(*tcp, 16).size(), 3);
        QByteArray written;
        for (int i = 0; i < 48; ++i)
            written.append(char(0xA0 + i));
        QCOMPARE(tcp->HoldingImage(2000, 48), written);
        QCOMPARE(FramesOf(*tcp, 4, 600).size(), 0);   // withdrawn
        QCOMPARE(FramesOf(*rtu, 16).size(), 0);
    }

    // The old view puts a notice up once its window has closed, and the
    // connection that replaces the window succeeds while the notice is up:
    // the old window stays until the notice has been answered.
    void replacedWindowOutlivesItsBox()
    {
        expectedBoxes = 1;
        for (TFamily f : {TFamily::Logger, TFamily::Transmitter, TFamily::BluetoothGateway, TFamily::Rs485Gateway}) {
            saved.append(TFamilyViewFactory::SetCreator(f, [](ModbusClientBase* c, const char* d, QWidget* p) {
                return TFamilyViewFactory::TView{new TLateNoticeView(c, d, p), {}, {}, {}};
            }));
        }
        tcp->SetHoldingImage(0, IdentImage(0x0C02));
        OpenWindow();
        ConnectTcp();
        QTRY_VERIFY(VisibleWorkWindow());
        QPointer<TWorkWindow> first = VisibleWorkWindow();
        QPointer<TLateNoticeView> oldView = static_cast<TLateNoticeView*>(first->MainWidget());

        // The next identification stays on the wire until the notice is up,
        // so the connection succeeds while the notice is open, however the
        // machine schedules the two.
        tcp->Hold(3, 0);
        bool replacedMeanwhile = false;
        bool firstAliveMeanwhile = false;
        answerer->HoldOpen(
            QStringLiteral("Время установлено"), [&] { tcp->Release(3, 0); },
            [&] {
                replacedMeanwhile = VisibleWorkWindow() && VisibleWorkWindow() != first.data();
                if (!replacedMeanwhile)
                    return false;
                firstAliveMeanwhile = bool(first);
                return true;
            });
        window->show();
        window->ConOpenButClick();
        QVERIFY(window->IsConnecting());
        QVERIFY(first && !first->isVisible());
        // The identification has gone out: the closed window's view puts
        // its notice up now.
        QVERIFY(tcp->WaitForFrames(2, 10000));
        QMetaObject::invokeMethod(
            oldView.data(), [oldView] { oldView->PutNoticeUp(); }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(answerer->Count() == 1, 15000);
        QVERIFY(replacedMeanwhile);
        QVERIFY(firstAliveMeanwhile);
        QTRY_VERIFY_WITH_TIMEOUT(!first, 10000);
        QCOMPARE(WorkWindowCount(), 1);
        QCOMPARE(FramesOf(*tcp, 3, 0).size(), 2);
    }

    // The same TCP client is aimed at another instrument while the old
    // view's save is still queued and running on it: the rest of that save
    // and the read queued behind it still go to the old instrument.
    void requestsKeepTheirTarget()
    {
        UseFakeViews();
        gUseBusyViews = true;
        TInstrumentSimulator other;
        QVERIFY(other.StartTcp());
        tcp->SetHoldingImage(0, IdentImage(0x0C02));
        // The save's first chunk stays on the wire until the client has
        // been aimed at the other instrument.
        tcp->Hold(16, 2000);
        other.SetHoldingImage(0, IdentImage(0x0405));
        OpenWindow();
        ConnectTcp();
        QTRY_VERIFY(VisibleWorkWindow());
        VisibleWorkWindow()->close();
        QTRY_VERIFY(window->isVisible());
        QVERIFY(tcp->WaitForFrames(2, 5000));   // the save has started
        ConnectTcp(QStringLiteral("127.0.0.1:%1").arg(other.TcpPort()));
        QTRY_VERIFY(window->IsConnecting());
        tcp->Release(16, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(gCreated.size() == 2 && VisibleWorkWindow(), 10000);
        QCOMPARE(gCreated.at(1).family, TFamily::Logger);

        QCOMPARE(FramesOf(*tcp, 16).size(), 3);
        QCOMPARE(FramesOf(*tcp, 4, 600).size(), 1);
        QCOMPARE(FramesOf(*tcp, 3, 0).size(), 1);
        const QList<TLoggedFrame> otherLog = other.Log();
        QCOMPARE(otherLog.size(), 1);
        QCOMPARE(otherLog.at(0).Function(), uint8_t(3));
        QCOMPARE(otherLog.at(0).FirstRegister(), uint16_t(0));
        QTRY_COMPARE(gBusyViewsDestroyed, 1);
        QVERIFY(!gDestroyedWhileBusy);
    }

    // Through the real dispatch table: each connection opens its family's
    // view of at least the family's size, and replacing views that poll the
    // instrument frees nothing in use.
    void dispatchedViewsAreReplacedSafely()
    {
        expectedBoxes = -1;   // a view may ask about unsaved settings on closing
        TInstrumentSimulator other;
        QVERIFY(other.StartTcp());
        tcp->SetHoldingImage(0, IdentImage(0x0C02));
        other.SetHoldingImage(0, IdentImage(0x0405));
        OpenWindow();
        for (int round = 0; round < 3; ++round) {
            const bool first = round % 2 == 0;
            ConnectTcp(QStringLiteral("127.0.0.1:%1").arg(first ? tcp->TcpPort() : other.TcpPort()));
            QTRY_VERIFY_WITH_TIMEOUT(VisibleWorkWindow(), 10000);
            TWorkWindow* work = VisibleWorkWindow();
            QVERIFY(work->MainWidget());
            QVERIFY(work->MainWidget()->minimumWidth() >= 800);
            QCOMPARE(work->width(), work->MainWidget()->width());
            QTest::qWait(50);
            QTRY_VERIFY_WITH_TIMEOUT(work->close(), 10000);
            QTRY_VERIFY(window->isVisible());
        }
        QCOMPARE(WorkWindowCount(), 1);
    }

    // A work window still open when another connection is asked for goes
    // the way its own close goes: the value left in an open editor counts
    // and the question comes. The one click carries the connection through:
    // once the window has gone (saved on Yes, left unsaved on No) the
    // identification goes out to the address the page held when clicked. A
    // save that fails keeps the window with its error, and nothing is
    // connected, neither then nor when that window is closed later.
    void replacingOpenWindowClosesItFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("saveException");   // -1: the instrument takes the save
        QTest::newRow("Yes, saved") << int(QMessageBox::Yes) << -1;
        QTest::newRow("Yes, save refused") << int(QMessageBox::Yes) << 4;
        QTest::newRow("No") << int(QMessageBox::No) << -1;
    }
    void replacingOpenWindowClosesItFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, saveException);
        const bool saves = answer == QMessageBox::Yes;
        const bool connects = saveException < 0;
        // Where the page points once the click has been made: never connected.
        TInstrumentSimulator other;
        QVERIFY(other.StartTcp());
        other.SetHoldingImage(0, IdentImage(0x0405));
        const QByteArray block =
            WithCrc32Trailer(LeUint32(17) + LeUint32(3) + LeUint32(1) + LeUint32(0) + LeUint32(1));
        tcp->SetHoldingImage(0, IdentImage(0x0C01));
        tcp->SetHoldingImage(2000, block);
        // The engineer clicks again while the save runs: the instrument
        // holds its answer to the save's first chunk until the clicks below
        // are done, and answers at once a frame that comes after that.
        tcp->Hold(16, 2000);
        if (saveException >= 0)
            tcp->SetException(16, 2000, saveException);
        OpenWindow();
        ConnectTcp();
        QTRY_VERIFY(VisibleWorkWindow());
        QPointer<TWorkWindow> first = VisibleWorkWindow();
        QTabWidget* view = EditAddressLeftOpen(first);
        QVERIFY(view);

        // The connection window is back while the work window is still open;
        // its connect button asks for the next connection.
        answerer->Answer(QMessageBox::StandardButton(answer));
        window->show();
        const QString clicked = AddressCombo()->currentText();
        window->ConOpenButClick();
        QCOMPARE(answerer->Count(), 1);
        QCOMPARE(answerer->Seen().at(0).text, QStringLiteral("Сохранить настройки?"));
        if (saves) {
            // While the save runs: the window stays, more clicks start
            // nothing more, and a page that moves on changes nothing.
            QVERIFY(first->isVisible());
            window->ConOpenButClick();
            QTest::mouseClick(ConnectButton(), Qt::LeftButton);
            AddressCombo()->lineEdit()->setText(QStringLiteral("127.0.0.1:%1").arg(other.TcpPort()));
            window->ConOpenButClick();
        }
        tcp->Release(16, 2000);

        QByteArray written = block;
        if (saves && connects) {
            written.replace(0, 4, LeUint32(42));
            StoreCrc32Trailer(written);
        }
        if (connects) {
            expectedBoxes = saves ? 2 : 1;   // the question, and "Настройки сохранены" after a save
            QTRY_VERIFY_WITH_TIMEOUT(VisibleWorkWindow() && VisibleWorkWindow() != first.data(), 20000);
            QVERIFY(!first || !first->isVisible());
            QVERIFY(!window->isVisible());
            QCOMPARE(FramesOf(*tcp, 3, 0).size(), 2);
            QCOMPARE(AddressCombo()->itemText(0), clicked);
            if (saves)
                QCOMPARE(answerer->Seen().at(1).text, QStringLiteral("Настройки сохранены"));
            QCOMPARE(FramesOf(*tcp, 16).size(), saves ? 1 : 0);
        } else {
            expectedBoxes = 2;   // the question, then again on the close by hand
            // The save has failed: the window stays open with its error, the
            // connection window is ready again, nothing was connected.
            QTRY_VERIFY_WITH_TIMEOUT(view->isEnabled() && window->isEnabled(), 20000);
            QVERIFY(first->isVisible());
            bool errorShown = false;
            for (TLabel* label : view->findChildren<TLabel*>())
                errorShown = errorShown
                    || (label->isVisible() && label->text().contains(QStringLiteral("Ошибка связи")));
            QVERIFY(errorShown);
            QVERIFY(!window->IsConnecting());
            QCOMPARE(FramesOf(*tcp, 3, 0).size(), 1);

            // Closed by hand much later, without saving: still nothing.
            answerer->Answer(QMessageBox::No);
            QVERIFY(first->close());
            QTRY_VERIFY(window->isVisible());
            QTest::qWait(300);
            QVERIFY(!window->IsConnecting());
            QVERIFY(!VisibleWorkWindow());
            QCOMPARE(answerer->Count(), 2);
            QCOMPARE(FramesOf(*tcp, 3, 0).size(), 1);

            // A new click is a new connection, made once.
            AddressCombo()->lineEdit()->setText(clicked);
            QTRY_VERIFY(ConnectButton()->isEnabled());
            QTest::mouseClick(ConnectButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(VisibleWorkWindow() && VisibleWorkWindow() != first.data(), 20000);
        }
        QCOMPARE(tcp->HoldingImage(2000, 24).toHex(' '), written.toHex(' '));
        QVERIFY(other.Log().isEmpty());
        // One connection for the one intent, however long one looks.
        QTest::qWait(300);
        QCOMPARE(FramesOf(*tcp, 3, 0).size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!first, 20000);
        QCOMPARE(WorkWindowCount(), 1);
    }

    // A second click, or any close, that comes in while the old window's
    // close question is still open: that window is on its way out but has
    // not gone, so nothing connects and no close is announced until the
    // question is answered; then the first click connects, once.
    void clickWhileOldWindowAsks_data()
    {
        QTest::addColumn<bool>("windowSystem"); // the second close comes as a window-system close
        QTest::newRow("second click") << false;
        QTest::newRow("close event") << true;
    }
    void clickWhileOldWindowAsks()
    {
        QFETCH(bool, windowSystem);
        const QByteArray block =
            WithCrc32Trailer(LeUint32(17) + LeUint32(3) + LeUint32(1) + LeUint32(0) + LeUint32(1));
        tcp->SetHoldingImage(0, IdentImage(0x0C01));
        tcp->SetHoldingImage(2000, block);
        OpenWindow();
        ConnectTcp();
        QTRY_VERIFY(VisibleWorkWindow());
        QPointer<TWorkWindow> first = VisibleWorkWindow();
        QTabWidget* view = EditAddressLeftOpen(first);
        QVERIFY(view);

        QSignalSpy closed(first.data(), &TWorkWindow::windowClosed);
        bool connectingMeanwhile = true;
        bool stayedMeanwhile = false;
        int closesMeanwhile = -1;
        answerer->Answer(QMessageBox::No);
        answerer->WhileOpen(QStringLiteral("Сохранить настройки?"), [&] {
            if (windowSystem) {
                QCloseEvent close;
                QCoreApplication::sendEvent(first.data(), &close);
            } else {
                window->ConOpenButClick();
            }
            QTest::qWait(300);
            connectingMeanwhile = window->IsConnecting();
            stayedMeanwhile = first && first->isVisible();
            closesMeanwhile = closed.count();
        });
        window->show();
        window->ConOpenButClick();
        QCOMPARE(answerer->Texts(), QStringList{QStringLiteral("Сохранить настройки?")});
        expectedBoxes = 1;
        QVERIFY(!connectingMeanwhile);
        QVERIFY(stayedMeanwhile);
        QCOMPARE(closesMeanwhile, 0);

        // Answered No: the old window goes, once, and the first click connects.
        QTRY_VERIFY_WITH_TIMEOUT(VisibleWorkWindow() && VisibleWorkWindow() != first.data(), 20000);
        QCOMPARE(closed.count(), 1);
        QTest::qWait(300);
        QCOMPARE(FramesOf(*tcp, 3, 0).size(), 2);
        QCOMPARE(FramesOf(*tcp, 16).size(), 0);
        QCOMPARE(tcp->HoldingImage(2000, 24).toHex(' '), block.toHex(' '));
        QTRY_VERIFY_WITH_TIMEOUT(!first, 20000);
        QCOMPARE(WorkWindowCount(), 1);
    }

    // Two clicks, one after the other, each made while the open window has
    // changed settings: each waits for the save its close question started
    // and connects only once its own window has gone. The second question
    // ends, and says so, while that window's save is still on the wire: a
    // wait over must leave nothing of itself to the next one.
    void waitedConnectionsOneAfterAnother()
    {
        const QByteArray block =
            WithCrc32Trailer(LeUint32(17) + LeUint32(3) + LeUint32(1) + LeUint32(0) + LeUint32(1));
        tcp->SetHoldingImage(0, IdentImage(0x0C01));
        tcp->SetHoldingImage(2000, block);
        OpenWindow();
        ConnectTcp();
        QTRY_VERIFY(VisibleWorkWindow());
        QPointer<TWorkWindow> old = VisibleWorkWindow();
        const QList<int> addresses = {17, 42, 43};
        for (int round = 1; round <= 2; ++round) {
            QVERIFY(EditAddressLeftOpen(old, addresses.at(round - 1), addresses.at(round)));
            // The instrument holds its answer to each save's first chunk
            // until the click has been seen waiting on the save; the frame
            // may not have come by then, and is answered at once when it does.
            tcp->Hold(16, 2000);
            int identsAtClose = -1;
            QObject roundScope;
            connect(old.data(), &TWorkWindow::windowClosed, &roundScope,
                    [&] { identsAtClose = FramesOf(*tcp, 3, 0).size(); });
            answerer->Answer(QMessageBox::Yes);
            window->show();
            window->ConOpenButClick();
            QCOMPARE(answerer->CountText(QStringLiteral("Сохранить настройки?")), round);

            // The word that the question has ended comes before the save can
            // end: the click still waits, the window there, nothing connected.
            QCoreApplication::sendPostedEvents();
            QVERIFY(old->isVisible());
            QVERIFY(window->IsConnecting());
            QVERIFY(!window->isEnabled());
            QCOMPARE(FramesOf(*tcp, 3, 0).size(), round);
            tcp->Release(16, 2000);

            // Saved, the window goes, and only then is the next one asked for.
            QTRY_VERIFY_WITH_TIMEOUT(VisibleWorkWindow() && VisibleWorkWindow() != old.data(), 20000);
            QCOMPARE(identsAtClose, round);
            QCOMPARE(answerer->CountText(QStringLiteral("Настройки сохранены")), round);
            QTRY_VERIFY_WITH_TIMEOUT(!old, 20000);
            old = VisibleWorkWindow();
        }
        expectedBoxes = 4;   // each round's question and its save's notice
        QByteArray written = block;
        written.replace(0, 4, LeUint32(43));
        StoreCrc32Trailer(written);
        QCOMPARE(tcp->HoldingImage(2000, 24).toHex(' '), written.toHex(' '));
        QCOMPARE(FramesOf(*tcp, 16).size(), 2);
        QTest::qWait(300);
        QCOMPARE(FramesOf(*tcp, 3, 0).size(), 3);
        QCOMPARE(WorkWindowCount(), 1);
    }

    // A click while the old work window does not go: a view that refuses
    // its close outright leaves nothing to wait for; one that puts its close
    // off is waited for only until it says that it stays, or until its
    // window goes away without a word. Either way the click has ended with
    // nothing connected, and closing that window by hand later connects
    // nothing either.
    void clickEndsWhenOldWindowStays_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("close refused outright") << "refused";
        QTest::newRow("put-off close abandoned") << "abandoned";
        QTest::newRow("window destroyed while waited for") << "destroyed";
    }
    void clickEndsWhenOldWindowStays()
    {
        QFETCH(QString, end);
        const bool putsOff = end != QLatin1String("refused");
        UseRefusingViews();
        tcp->SetHoldingImage(0, IdentImage(0x0C02));
        OpenWindow();
        ConnectTcp();
        QTRY_VERIFY(VisibleWorkWindow());
        QPointer<TWorkWindow> first = VisibleWorkWindow();
        QPointer<TRefusingView> view = static_cast<TRefusingView*>(first->MainWidget());
        QVERIFY(view);
        view->refuse = true;
        view->putsOff = putsOff;

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->ConOpenButClick();
        QVERIFY(first->isVisible());
        if (!putsOff) {
            QVERIFY(window->isEnabled());
            QVERIFY(!window->IsConnecting());
        } else {
            QVERIFY(!window->isEnabled());
            QVERIFY(window->IsConnecting());
            if (end == QLatin1String("abandoned")) {
                view->putOff = false;
                emit view->CloseAbandoned();
            } else {
                delete first.data();
            }
        }
        QTRY_VERIFY(window->isEnabled());
        QVERIFY(!window->IsConnecting());
        QVERIFY(!QApplication::overrideCursor());
        QTest::qWait(300);
        QCOMPARE(FramesOf(*tcp, 3, 0).size(), 1);
        QCOMPARE(gCreated.size(), size_t(1));

        if (first) {
            view->refuse = false;
            QVERIFY(first->close());
            QTRY_VERIFY(window->isVisible());
            QTest::qWait(300);
            QVERIFY(!window->IsConnecting());
            QVERIFY(window->isEnabled());
            QVERIFY(!VisibleWorkWindow());
            QCOMPARE(FramesOf(*tcp, 3, 0).size(), 1);
        }

        // A new click is a new connection, made once.
        QTest::mouseClick(ConnectButton(), Qt::LeftButton);
        QTRY_VERIFY(VisibleWorkWindow() && VisibleWorkWindow() != first.data());
        QTest::qWait(300);
        QCOMPARE(FramesOf(*tcp, 3, 0).size(), 2);
        QCOMPARE(gCreated.size(), size_t(2));
    }

    // A "Подключить" that comes, queued, while a box of the open work
    // window's view is up (the button's click and Enter in a page come
    // queued; the connection window is hidden meanwhile, but need not be):
    // every question and notice a view puts up, with each of its answers.
    // The box's loop runs the click, and the code that opened the box goes
    // on with its view once the box is answered, so no connection may
    // replace that window meanwhile. A click that finds a box up connects
    // nothing, as one that finds the window's close under way; one made
    // before, that waits for the view's own transfer to end (the clock's
    // write), connects once the notice of that end has been answered,
    // although the view closed its window from inside it. Whatever the
    // answer, the instrument receives only what the engineer chose, and one
    // work window is left.
    void clickWhileOldViewShowsBox_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("saves");    // saves of the block the engineer chose
        QTest::addColumn<int>("clocks");   // clock writes the engineer chose

        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        const int ok = QMessageBox::Ok;
        const QString clock = QStringLiteral("Время установлено");
        const QString remove = QStringLiteral("Удалить запись?");
        auto row = [](const QByteArray& name, TBoxRoad road, const QString& text, int answer, int saves,
                      int clocks) { QTest::newRow(name.constData()) << int(road) << text << answer << saves << clocks; };
        // A question, answered either way; Yes may save.
        auto asked = [&](const QByteArray& name, TBoxRoad road, const QString& text, int savesOnYes) {
            row(name + ", Yes", road, text, yes, savesOnYes, 0);
            row(name + ", No", road, text, no, 0, 0);
        };
        asked("reset", TBoxRoad::Reset, QStringLiteral("Сбросить настройки на всех вкладках?"), 0);
        asked("read", TBoxRoad::Read, QStringLiteral("Прочитать настройки?"), 0);
        asked("cloud host", TBoxRoad::CloudHost, QStringLiteral("Адрес брокера Mqtt не задан"), 1);
        row("clock set", TBoxRoad::Clock, clock, ok, 0, 1);
        row("clock being set", TBoxRoad::ClockUnderWay, clock, ok, 0, 1);
        asked("RS-485 delete", TBoxRoad::RsDelete, remove, 0);
        asked("Bluetooth delete", TBoxRoad::BtDelete, remove, 0);
        row("saved", TBoxRoad::Saved, QStringLiteral("Настройки сохранены"), ok, 1, 0);
        row("save broken off", TBoxRoad::BrokenSave, QStringLiteral("Ошибка при сохранении настроек"), ok, 1, 0);
        asked("close question", TBoxRoad::CloseQuestion, QStringLiteral("Сохранить настройки?"), 1);
    }
    void clickWhileOldViewShowsBox()
    {
        QFETCH(int, road);
        QFETCH(QString, text);
        QFETCH(int, answer);
        QFETCH(int, saves);
        QFETCH(int, clocks);
        const auto boxRoad = TBoxRoad(road);
        const bool clickFirst = boxRoad == TBoxRoad::ClockUnderWay;
        expectedBoxes = -1;   // a save's notice, the close question of the next click
        // Boxes the row does not answer itself save nothing, come as they may.
        answerer = std::make_unique<TMessageBoxAnswerer>(QMessageBox::No);
        // The program names no broker host of its own: the factory values
        // leave the host empty.
        TDefaultsInUse defaults{QByteArray()};
        QVERIFY(defaults.IsValid());
        const TBoxInstrument instrument = BoxInstrument(boxRoad);
        tcp->SetHoldingImage(0, IdentImage(instrument.type));
        tcp->SetHoldingImage(2000, instrument.block);
        // The host the instrument holds stays unknown to the view: its first
        // read fails.
        if (boxRoad == TBoxRoad::CloudHost)
            tcp->SetException(3, 2000, 4);
        OpenWindow();
        ConnectTcp();
        QTRY_VERIFY_WITH_TIMEOUT(VisibleWorkWindow(), 10000);
        QPointer<TWorkWindow> first = VisibleWorkWindow();
        QPointer<QTabWidget> view = qobject_cast<QTabWidget*>(first->MainWidget());
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(ViewIdle(view), 15000);
        tcp->ClearFaults();
        TSettingsWidgetBase* page = SettingsPages(view).first();
        view->setCurrentWidget(page);
        const auto reset = [&] {
            QSignalSpy done(page, &TSettingsWidgetBase::SettingsDefault);
            answerer->Answer(QMessageBox::Yes);
            QTest::mouseClick(familyrig::FindButton(page, QStringLiteral("Сбросить")), Qt::LeftButton);
            QTRY_COMPARE(done.count(), 1);
            // Taken by the view: the settings differ from the instrument's.
            QTRY_VERIFY(Modified(view));
        };
        const auto post = [](auto* receiver, auto slot) {
            QMetaObject::invokeMethod(receiver, slot, Qt::QueuedConnection);
        };

        // While the box is up: the click comes and has run, and the box
        // stays open as long as an identification over the loopback and
        // the replacement of a window take, with room, whenever the machine
        // gets round to the click.
        QDeadlineTimer held;
        // Queued events run in turn: once this is set, the click has run.
        bool clickRan = clickFirst;
        int identsMeanwhile = -1;
        int windowsMeanwhile = -1;
        bool oldShownMeanwhile = false;
        answerer->HoldOpen(
            text,
            [&] {
                if (!clickFirst) {
                    post(window.get(), &TConSelectWindow::ConOpenButClick);
                    QMetaObject::invokeMethod(window.get(), [&clickRan] { clickRan = true; }, Qt::QueuedConnection);
                }
                held = QDeadlineTimer(1500);
            },
            [&] {
                if (!clickRan || !held.hasExpired())
                    return false;
                identsMeanwhile = FramesOf(*tcp, 3, 0).size();
                windowsMeanwhile = WorkWindowCount();
                oldShownMeanwhile = first && first->isVisible();
                return true;
            });
        switch (boxRoad) {
        case TBoxRoad::Reset:
            answerer->Answer(QMessageBox::StandardButton(answer));
            QTest::mouseClick(familyrig::FindButton(page, QStringLiteral("Сбросить")), Qt::LeftButton);
            break;
        case TBoxRoad::Read:
            reset();
            answerer->Answer(QMessageBox::StandardButton(answer));
            QTest::mouseClick(familyrig::FindButton(page, QStringLiteral("Читать")), Qt::LeftButton);
            break;
        case TBoxRoad::CloudHost:
            reset();
            answerer->Answer(QMessageBox::StandardButton(answer));
            QTest::mouseClick(familyrig::FindButton(page, QStringLiteral("Сохранить")), Qt::LeftButton);
            break;
        case TBoxRoad::Clock:
            QTest::mouseClick(familyrig::FindButton(page, QStringLiteral("Уст.время")), Qt::LeftButton);
            break;
        case TBoxRoad::ClockUnderWay:
            // The click comes while the write runs: the instrument holds its
            // answer to the clock frame until the click is waiting, and
            // answers at once a frame that comes after that.
            tcp->Hold(16, 1006);
            QTest::mouseClick(familyrig::FindButton(page, QStringLiteral("Уст.время")), Qt::LeftButton);
            QTRY_VERIFY(!page->isEnabled());
            post(window.get(), &TConSelectWindow::ConOpenButClick);
            QTRY_VERIFY(window->IsConnecting());
            QVERIFY(first->isVisible());
            tcp->Release(16, 1006);
            break;
        case TBoxRoad::RsDelete:
        case TBoxRoad::BtDelete: {
            TButton* button = boxRoad == TBoxRoad::RsDelete ? DeleteButtonOfFirstRecord<TDeviceslistTable>(view)
                                                             : DeleteButtonOfFirstRecord<TBtdeviceslistTable>(view);
            QVERIFY(button);
            answerer->Answer(QMessageBox::StandardButton(answer));
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
        case TBoxRoad::BrokenSave:
            tcp->SetException(16, 2112, 4);
            Q_FALLTHROUGH();
        case TBoxRoad::Saved:
            QTest::mouseClick(familyrig::FindButton(page, QStringLiteral("Сохранить")), Qt::LeftButton);
            break;
        case TBoxRoad::CloseQuestion:
            reset();
            answerer->Answer(QMessageBox::StandardButton(answer));
            post(first.data(), &QWidget::close);
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(identsMeanwhile >= 0, 15000);
        const TMessageBoxAnswerer::TSeenBox* box = answerer->LastWithText(text);
        QVERIFY(box);
        QCOMPARE(int(box->clicked), answer);
        // Nothing was connected while the box was up. The clock's notice
        // comes as the write the click waits for ends: the view closes its
        // window from inside it.
        QCOMPARE(identsMeanwhile, 1);
        QCOMPARE(windowsMeanwhile, 1);
        QCOMPARE(oldShownMeanwhile, !clickFirst);

        if (!clickFirst) {
            // The click has ended with nothing connected; the window is
            // where the answer took it.
            QTest::qWait(300);
            QCOMPARE(FramesOf(*tcp, 3, 0).size(), 1);
            QVERIFY(!window->IsConnecting());
            QCOMPARE(first->isVisible(), boxRoad != TBoxRoad::CloseQuestion);
            // A new click, once the view has done what the answer started,
            // connects once; changed settings are left unsaved.
            QTRY_VERIFY_WITH_TIMEOUT(ViewIdle(view) && window->isEnabled(), 15000);
            answerer->Answer(QMessageBox::No);
            window->show();
            window->ConOpenButClick();
        }
        QTRY_VERIFY_WITH_TIMEOUT(VisibleWorkWindow() && VisibleWorkWindow() != first.data(), 20000);
        QTest::qWait(300);
        QCOMPARE(FramesOf(*tcp, 3, 0).size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!first, 20000);
        QCOMPARE(WorkWindowCount(), 1);

        // Every write is one the engineer chose: the block's saves start at
        // its first register, the clock's write at its own.
        const int blockEnd = 2000 + instrument.block.size() / 2;
        int unchosen = 0;
        for (const TLoggedFrame& frame : tcp->Log()) {
            const int reg = frame.FirstRegister();
            const bool chosen = frame.Function() == 16
                && ((clocks > 0 && reg == 1006) || (saves > 0 && reg >= 2000 && reg < blockEnd));
            const bool write = frame.Function() == 5 || frame.Function() == 6 || frame.Function() == 15
                || frame.Function() == 16;
            unchosen += write && !chosen ? 1 : 0;
        }
        QCOMPARE(unchosen, 0);
        QCOMPARE(FramesOf(*tcp, 16, 2000).size(), saves);
        QCOMPARE(FramesOf(*tcp, 16, 1006).size(), clocks);
        if (saves == 0)
            QCOMPARE(tcp->HoldingImage(2000, instrument.block.size()).toHex(' '), instrument.block.toHex(' '));
    }

    // Closing the program right after a work window started its save: the
    // connection window's destruction waits for every request of that view.
    void exitLetsTheSaveFinish()
    {
        UseFakeViews();
        gUseBusyViews = true;
        tcp->SetHoldingImage(0, IdentImage(0x0C02));
        // The save's last chunk is held until the exit is under way.
        tcp->Hold(16, 2016);
        OpenWindow();
        ConnectTcp();
        QTRY_VERIFY(VisibleWorkWindow());
        VisibleWorkWindow()->close();
        QTRY_VERIFY(window->isVisible());
        const QString unwatched = ReleaseWhenWaiting([this] { window.reset(); }, [this] { tcp->Release(16, 2016); });
        QVERIFY2(unwatched.isEmpty(), qPrintable(unwatched));
        QCOMPARE(gBusyViewsDestroyed, 1);
        QVERIFY(!gDestroyedWhileBusy);
        QCOMPARE(FramesOf(*tcp, 16).size(), 3);
        QCOMPARE(FramesOf(*tcp, 4, 600).size(), 1);
        QByteArray expected;
        for (int i = 0; i < 48; ++i)
            expected.append(char(0xA0 + i));
        QCOMPARE(tcp->HoldingImage(2000, 48), expected);
    }
};

QTEST_MAIN(TestConSelect)
#include "tst_conselect.moc"

// The serial connection page: port list entries, the rescan, Enter in the
// port chooser and the client it configures.

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>

#include <memory>

#include "app/Resources.h"
#include "connection/TConnectionParams.h"
#include "connection/TMbrtuconWidget.h"
#include "connection/TSerialPortList.h"
#include "modbus/ModbusClientSerial.h"
#include "widgets/TLabel.h"

using TPorts = QList<TSerialPortDescription>;

namespace {

// What the next port scan will find. A test changes the "machine" by assigning here; an open page
// notices only at its next CheckPorts() or timer tick.
TPorts gPorts;

// Sets nothing but the name, so the entry is expected to read "COM1: не найдено".
TSerialPortDescription Plain(const QString& name)
{
    TSerialPortDescription port;
    port.portName = name;
    return port;
}

// hasUsbIds is set along with the identifiers, which marks the vendor and product values as
// present.
TSerialPortDescription Usb(const QString& name, uint16_t vendor, uint16_t product, const QString& serial)
{
    TSerialPortDescription port;
    port.portName = name;
    port.hasUsbIds = true;
    port.vendorId = vendor;
    port.productId = product;
    port.serialNumber = serial;
    return port;
}

// Texts in index order, so comparing the result with a list checks the order of the entries as
// well as their wording.
QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

} // namespace

class TestSerialPage : public QObject
{
    Q_OBJECT

private:
    // The page gets this object's address and writes through it, so it is declared before the
    // page: members are destroyed in reverse order and the page goes first.
    TConnectionParams params;
    std::unique_ptr<TMbrtuconWidget> page;

    QComboBox* Combo() { return page->findChild<QComboBox*>(); }
    // Searches by text and ignores visibility, so the label is found while hidden too and a test
    // can check either state. Null when no label carries the text.
    TLabel* Alert()
    {
        for (TLabel* label : page->findChildren<TLabel*>()) {
            if (label->text().contains(QStringLiteral("Последовательные порты не обнаружены.")))
                return label;
        }
        return nullptr;
    }

    // Set gPorts before calling this if the page is to start with ports: entries() checks the list
    // straight afterwards without a CheckPorts().
    void OpenPage()
    {
        page = std::make_unique<TMbrtuconWidget>(&params, nullptr);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }

private slots:
    void initTestCase()
    {
        InitResources();
        // The lambda reads the global at each call, so installing it once serves every test,
        // whatever gPorts holds by then.
        TSerialPortList::SetSource([] { return gPorts; });
    }

    // Runs after every test and every data row. The page goes first, as its timer scans gPorts and
    // it holds a pointer to params.
    void cleanup()
    {
        page.reset();
        gPorts.clear();
        params = TConnectionParams();
    }

    void entries_data()
    {
        QTest::addColumn<TPorts>("ports");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("plain and instrument ports")
            << TPorts{Plain(QStringLiteral("COM1")), Usb(QStringLiteral("COM5"), 0xFF0A, 0x0C02, QStringLiteral("00123"))}
            << QStringList{QStringLiteral("COM1: не найдено"), QStringLiteral("COM5: ВЕСК-М.E  SN: 00123")};
        // Same product number as the instrument in the row above, so only the vendor can make the
        // difference.
        QTest::newRow("other USB vendor")
            << TPorts{Usb(QStringLiteral("ttyUSB0"), 0x0403, 0x0C02, QStringLiteral("A1"))}
            << QStringList{QStringLiteral("ttyUSB0: не найдено")};
        QTest::newRow("gateway and logger models")
            << TPorts{Usb(QStringLiteral("COM7"), 0xFF0A, 0x0811, QStringLiteral("7")),
                      Usb(QStringLiteral("COM8"), 0xFF0A, 0x0405, QStringLiteral("8"))}
            << QStringList{QStringLiteral("COM7: GW-BT/RS  SN: 7"), QStringLiteral("COM8: Dalmor-Qiv-M-RHT-01-WIFI  SN: 8")};
        QTest::newRow("unknown product")
            << TPorts{Usb(QStringLiteral("COM9"), 0xFF0A, 0x1000, QString())}
            << QStringList{QStringLiteral("COM9: ???  SN: ")};
        // The names run backwards, so any sorting would show.
        QTest::newRow("order kept") << TPorts{Plain(QStringLiteral("b")), Plain(QStringLiteral("a"))}
                                    << QStringList{QStringLiteral("b: не найдено"), QStringLiteral("a: не найдено")};
    }
    void entries()
    {
        QFETCH(TPorts, ports);
        QFETCH(QStringList, entries);
        gPorts = ports;
        OpenPage();
        QCOMPARE(Items(Combo()), entries);
        QCOMPARE(Combo()->currentIndex(), 0);
        QVERIFY(page->CanOpen());
        QVERIFY(Alert()->isHidden());
        QCOMPARE(Combo()->width(), 460);
    }

    void noPortsShowsTheAlert()
    {
        OpenPage();
        // Created after the page opened, so signals sent while opening are not counted.
        QSignalSpy spy(page.get(), &TMbrtuconWidget::CanOpenSetEnabled);
        QCOMPARE(Combo()->count(), 0);
        QVERIFY(!page->CanOpen());
        QVERIFY(Alert()->isVisible());
        QVERIFY(!Combo()->isVisible());
        // Every rescan tells the window again.
        page->CheckPorts();
        page->CheckPorts();
        // An empty list is announced at each scan, even unchanged; an unchanged list with ports in
        // it is not, see unchangedListKeepsSelection().
        QCOMPARE(spy.count(), 2);
        for (const QList<QVariant>& args : spy) {
            QCOMPARE(args.at(0).toBool(), false);
            QCOMPARE(args.at(1).toInt(), 0);
        }
    }

    void rescanEverySecond()
    {
        gPorts = {Plain(QStringLiteral("COM1"))};
        OpenPage();
        auto* timer = page->findChild<QTimer*>();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);

        QSignalSpy spy(page.get(), &TMbrtuconWidget::CanOpenSetEnabled);
        // Changes only what the next scan returns. No CheckPorts() follows, so it is the timer
        // that has to bring the second entry.
        gPorts.append(Usb(QStringLiteral("COM5"), 0xFF0A, 0x0C00, QStringLiteral("1")));
        QTRY_COMPARE_WITH_TIMEOUT(Combo()->count(), 2, 10000);
        // One signal for the one change, however many ticks passed during the wait.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(spy.at(0).at(1).toInt(), 0);
        QCOMPARE(Combo()->currentIndex(), 0);
    }

    void unchangedListKeepsSelection()
    {
        gPorts = {Plain(QStringLiteral("COM1")), Plain(QStringLiteral("COM2"))};
        OpenPage();
        // Off the default 0, because a rebuild puts the selection back to 0 and would otherwise go
        // unnoticed.
        Combo()->setCurrentIndex(1);
        QSignalSpy spy(page.get(), &TMbrtuconWidget::CanOpenSetEnabled);
        page->CheckPorts();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(Combo()->currentIndex(), 1);

        // Same count, another device on one port: rebuilt.
        gPorts[1] = Usb(QStringLiteral("COM2"), 0xFF0A, 0x0C02, QStringLiteral("9"));
        page->CheckPorts();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(Combo()->itemText(1), QStringLiteral("COM2: ВЕСК-М.E  SN: 9"));
        QCOMPARE(Combo()->currentIndex(), 0);

        // The last port gone.
        gPorts.clear();
        page->CheckPorts();
        // One signal from the rebuild above and one from the list becoming empty.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.last().at(0).toBool(), false);
        QVERIFY(Alert()->isVisible());
        QVERIFY(!page->CanOpen());
    }

    // Enter asks for a connection only when there is a port to connect to.
    void enterInPortChooser()
    {
        OpenPage();
        QSignalSpy connectSpy(page.get(), &TMbrtuconWidget::MakeConnect);
        QTest::keyClick(Combo(), Qt::Key_Return);
        QCOMPARE(connectSpy.count(), 0);

        gPorts = {Plain(QStringLiteral("COM1"))};
        page->CheckPorts();
        QTest::keyClick(Combo(), Qt::Key_Return);
        QTest::keyClick(Combo(), Qt::Key_Enter);
        // Return on the main block and Enter on the keypad are different key codes; each must give
        // one signal.
        QCOMPARE(connectSpy.count(), 2);
    }

    void clientOpensChosenPort_data()
    {
        QTest::addColumn<TPorts>("ports");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("portName");
        // The chosen entry reads "COM5: ВЕСК-М.E  SN: 00123", yet the client must get the bare
        // "COM5".
        QTest::newRow("instrument port")
            << TPorts{Plain(QStringLiteral("COM1")), Usb(QStringLiteral("COM5"), 0xFF0A, 0x0C02, QStringLiteral("00123"))}
            << 1 << "COM5";
        QTest::newRow("plain port") << TPorts{Plain(QStringLiteral("COM1"))} << 0 << "COM1";
        QTest::newRow("device path") << TPorts{Plain(QStringLiteral("/tmp/pty-1-a"))} << 0 << "/tmp/pty-1-a";
    }
    void clientOpensChosenPort()
    {
        QFETCH(TPorts, ports);
        QFETCH(int, chosen);
        QFETCH(QString, portName);
        gPorts = ports;
        OpenPage();
        Combo()->setCurrentIndex(chosen);
        // Whatever an earlier connection left is overwritten.
        auto* client = dynamic_cast<ModbusClientSerial*>(page->ClientFor(page->Choice()));
        QVERIFY(client);
        // Spoils the client and params with values the page must replace: 503 has to become 247
        // again and 9600 has to become 115200.
        client->SetAddressAndMode(503);
        client->settings.baudRate = 9600;
        params.addressAndMode = 503;
        // The same client object is handed out again with its settings renewed. The cast gives
        // QCOMPARE two operands of one type.
        QCOMPARE(page->ClientFor(page->Choice()), static_cast<ModbusClientBase*>(client));
        QCOMPARE(client->settings.portName, portName);
        QCOMPARE(client->settings.baudRate, 115200);
        QCOMPARE(client->settings.dataBits, 8);
        QCOMPARE(client->settings.parity, 0);
        QCOMPARE(client->settings.stopBits, 1);
        QCOMPARE(client->settings.flowControl, 0);
        QCOMPARE(client->settings.timeoutMs, 1000);
        QCOMPARE(client->AddressAndMode(), uint16_t(247));
        QCOMPARE(params.addressAndMode, uint16_t(247));
        QCOMPARE(params.serial.portName, portName);
        // Asking once more, with nothing spoilt, still yields the same object.
        QCOMPARE(page->ClientFor(page->Choice()), static_cast<ModbusClientBase*>(client));
    }
};

QTEST_MAIN(TestSerialPage)
#include "tst_serialpage.moc"

// The work window: its title names the instrument and the connection, it
// takes its view's width and most of the screen's height, and on closing it
// closes its view and tells the connection window to come back, unless the
// view refuses to close.

#include "app/Resources.h"
#include "connection/TFamilyViewFactory.h"
#include "connection/TWorkWindow.h"
#include "modbus/ModbusClientSerial.h"
#include "modbus/ModbusClientTcpip.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>

namespace {

// A family view stand-in that may refuse to close, as a view does while a
// save it started is still running.
class TView : public QWidget
{
public:
    explicit TView(QSize minimum)
    {
        setMinimumSize(minimum);
    }

    bool refuse = false;
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closeRequests;
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

// A view as the factory hands it over, which puts a close off as a view
// does while a save it started on closing runs.
class TPuttingOffView : public TView
{
    Q_OBJECT

public:
    TPuttingOffView(ModbusClientBase*, const char*, QWidget* parent) : TView(QSize(300, 200))
    {
        setParent(parent);
    }
    bool IsClosePutOff() const { return putOff; }
    bool putOff = false;

signals:
    void CloseAbandoned();

protected:
    void closeEvent(QCloseEvent* event) override
    {
        putOff = refuse;
        TView::closeEvent(event);
    }
};

} // namespace

class TestWorkWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitResources(); }

    void cleanup()
    {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    void title_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QString>("where");   // host or port name
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("title");
        QTest::newRow("tcp") << true << QStringLiteral("10.1.1.7") << 502 << QStringLiteral("Dalmor-Qiv-M-RHTС")
                             << QStringLiteral("Соединение c Dalmor-Qiv-M-RHTС через TCP/IP - 10.1.1.7 : 502");
        QTest::newRow("tcp, host name and other port") << true << QStringLiteral("instrument.local") << 1502
                                                       << QStringLiteral("Dalmor-Qiv-M-RHTС") << QStringLiteral("Соединение c Dalmor-Qiv-M-RHTС через TCP/IP - instrument.local : 1502");
        QTest::newRow("serial") << false << QStringLiteral("COM4") << 0 << QStringLiteral("Veskme")
                                << QStringLiteral("Соединение c Veskme через последовательный порт - COM4");
    }

    void title()
    {
        QFETCH(bool, tcp);
        QFETCH(QString, where);
        QFETCH(int, port);
        QFETCH(QString, device);
        QFETCH(QString, title);

        std::unique_ptr<ModbusClientBase> client;
        if (tcp) {
            ModbusClientTcpip::TSettings settings;
            settings.host = where;
            settings.port = uint16_t(port);
            auto* c = new ModbusClientTcpip(settings);
            c->SetAddressAndMode(503);
            client.reset(c);
        } else {
            ModbusClientSerial::TSettings settings;
            settings.portName = where;
            auto* c = new ModbusClientSerial(settings);
            c->SetAddressAndMode(247);
            client.reset(c);
        }
        TWorkWindow window(client.get(), device);
        QCOMPARE(window.windowTitle(), title);
        // The letter after the first word is the Latin c.
        QCOMPARE(window.windowTitle().at(11).unicode(), char16_t(0x63));
        QCOMPARE(window.windowModality(), Qt::WindowModal);
        QCOMPARE(window.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(window.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    }

    void geometry_data()
    {
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<int>("width");
        QTest::newRow("logger view") << QSize(800, 400) << 800;
        QTest::newRow("gateway view") << QSize(950, 400) << 950;
    }

    void geometry()
    {
        QFETCH(QSize, minimum);
        QFETCH(int, width);
        ModbusClientTcpip client;
        TWorkWindow window(&client, QStringLiteral("x"));
        auto* view = new TView(minimum);
        window.SetMainWidget(view);
        QCOMPARE(window.MainWidget(), view);

        const int available = QGuiApplication::primaryScreen()->availableGeometry().height();
        QVERIFY(available > 0);
        QCOMPARE(window.minimumWidth(), width);
        QCOMPARE(window.maximumWidth(), width);
        QCOMPARE(window.width(), width);
        QCOMPARE(window.height(), int(0.8 * available));

        // The view sits in a margin-less central widget.
        QWidget* central = window.centralWidget();
        QVERIFY(central);
        QCOMPARE(view->parentWidget(), central);
        QVERIFY(central->layout());
        QCOMPARE(central->layout()->contentsMargins(), QMargins());
        QCOMPARE(central->layout()->itemAt(0)->alignment(), Qt::AlignHCenter);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.width(), width);
    }

    void closeEmitsWindowClosed()
    {
        ModbusClientTcpip client;
        TWorkWindow window(&client, QStringLiteral("x"));
        auto* view = new TView(QSize(300, 200));
        window.SetMainWidget(view);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The connection window is shown while this one is still visible.
        bool visibleAtSignal = false;
        connect(&window, &TWorkWindow::windowClosed, this, [&] { visibleAtSignal = window.isVisible(); });
        QSignalSpy closed(&window, &TWorkWindow::windowClosed);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::setOverrideCursor(Qt::BusyCursor);

        QVERIFY(window.close());
        QCOMPARE(closed.count(), 1);
        QVERIFY(visibleAtSignal);
        QVERIFY(!window.isVisible());
        QCOMPARE(view->closeRequests, 1);
        QVERIFY(!view->isVisible());
        // One level of the override cursor is given back.
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }

    void refusingViewKeepsWindowOpen()
    {
        ModbusClientTcpip client;
        TWorkWindow window(&client, QStringLiteral("x"));
        auto* view = new TView(QSize(300, 200));
        view->refuse = true;
        window.SetMainWidget(view);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy closed(&window, &TWorkWindow::windowClosed);
        QApplication::setOverrideCursor(Qt::WaitCursor);

        QVERIFY(!window.close());
        QCOMPARE(view->closeRequests, 1);
        QCOMPARE(closed.count(), 0);
        QVERIFY(window.isVisible());
        QVERIFY(view->isVisible());
        // Refused outright: nothing will come of it later by itself.
        QVERIFY(!window.IsClosePutOff());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

        // Once the view lets go, the window closes as usual.
        view->refuse = false;
        QVERIFY(window.close());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!window.isVisible());
        QVERIFY(!QApplication::overrideCursor());
    }

    // What the factory tells of the view's put-off closes is what the
    // window tells: the close waits, and then either the window goes or it
    // says that it stays.
    void putOffCloseToldByTheView()
    {
        ModbusClientTcpip client;
        TWorkWindow window(&client, QStringLiteral("x"));
        const TFamilyViewFactory::TView created = TFamilyViewFactory::CreateView<TPuttingOffView>(&client, nullptr, &window);
        auto* view = static_cast<TPuttingOffView*>(created.widget);
        window.SetMainWidget(created);
        QCOMPARE(window.MainWidget(), static_cast<QWidget*>(view));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy closed(&window, &TWorkWindow::windowClosed);
        QSignalSpy abandoned(&window, &TWorkWindow::closeAbandoned);
        QVERIFY(!window.IsClosePutOff());

        view->refuse = true;
        QVERIFY(!window.close());
        QVERIFY(window.IsClosePutOff());
        view->putOff = false;
        emit view->CloseAbandoned();
        QCOMPARE(abandoned.count(), 1);
        QVERIFY(!window.IsClosePutOff());
        QVERIFY(window.isVisible());

        view->refuse = false;
        QVERIFY(window.close());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(abandoned.count(), 1);
    }

    void closeWithoutView()
    {
        ModbusClientSerial client;
        TWorkWindow window(&client, QStringLiteral("x"));
        window.SetMainWidget(nullptr);
        QVERIFY(!window.MainWidget());
        window.show();
        QSignalSpy closed(&window, &TWorkWindow::windowClosed);
        QVERIFY(window.close());
        QCOMPARE(closed.count(), 1);
    }
};

QTEST_MAIN(TestWorkWindow)
#include "tst_workwindow.moc"

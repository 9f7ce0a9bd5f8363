// The family dispatch: which family each type word names, which view the
// real table opens for it, and the creators tests put in its place.

#include <QtTest/QTest>
#include <QtWidgets/QTreeWidget>

#include <memory>

#include "app/Resources.h"
#include "connection/TFamilyViewFactory.h"
#include "settings/TDevInfo.h"
#include "support/FamilyRig.h"
#include "support/MessageBoxAnswerer.h"
#include "support/PlaceholderView.h"

using TFamily = TFamilyViewFactory::TFamily;
// Checks how an instrument's type word becomes a view. FamilyOf is tried alone on bare words, then
// Create runs with the creators of the real table against a simulated instrument. SetCreator swaps
// one table entry for a test's own creator, and CreateView is called directly on small stub views.
// The stubs differ in the optional members they offer, so the callbacks in the returned TView show
// what CreateView makes of each shape. A swapped creator outlives the test function, so the test
// that swaps one puts the old one back. The declaration here lets the family enum travel in test
// data columns.
Q_DECLARE_METATYPE(TFamilyViewFactory::TFamily)

namespace {

// Views of the two shapes CreateView accepts.
class TListingView : public QWidget
{
public:
    // The client is ignored, so a null one will do. The descriptor pointer is kept as it came,
    // without copying the record, so that a test can check that the very same address arrived.
    TListingView(ModbusClientBase*, const char* descriptor, QWidget* parent)
        : QWidget(parent), request(nullptr, 2, 3, 0, 1, 1), descriptor(descriptor)
    {
    }
    // In a const method the member is const, while the list holds plain pointers, hence the cast.
    // The address stays the same as long as the view lives, and createViewListsRequests compares
    // exactly that address.
    QList<ModbusClientBase::TRequest*> Requests() const { return {const_cast<ModbusClientBase::TRequest*>(&request)}; }
    ModbusClientBase::TRequest request;
    const char* descriptor;
};

// Has neither a request list nor a way to put a close off, so CreateView must leave all three
// callbacks of the TView unset.
class TSilentView : public QWidget
{
public:
    TSilentView(ModbusClientBase*, const char*, QWidget* parent) : QWidget(parent) {}
};

// Offers the put-off state and the signal but no request list. Q_OBJECT is needed for the signal,
// and makes the moc include at the end of the file necessary.
class TPuttingOffView : public QWidget
{
    Q_OBJECT

public:
    TPuttingOffView(ModbusClientBase*, const char*, QWidget* parent) : QWidget(parent) {}
    bool IsClosePutOff() const { return putOff; }
    // Public so that a test can flip it after the view is created and see whether the callback
    // follows.
    bool putOff = false;

signals:
    void CloseAbandoned();
};

} // namespace

class TestFamilyFactory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitResources(); }

    void familyOfTypeWord_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<TFamily>("family");
        // The rows fit a family held in the top six bits, with options below: 0x0CFF & 0xFC00 is
        // 0x0C00, a transmitter, and 0x07FF & 0xFC00 is 0x0400, a logger. Gateways share 0x0800,
        // and bit 0x10 tells them apart: 0x0811 has it and is Bluetooth, 0x0801 lacks it and is
        // RS-485.
        QTest::newRow("transmitter with Ethernet") << 0x0C02 << TFamily::Transmitter;
        QTest::newRow("transmitter, all options") << 0x0CFF << TFamily::Transmitter;
        QTest::newRow("Bluetooth gateway") << 0x0811 << TFamily::BluetoothGateway;
        QTest::newRow("Bluetooth gateway, Ethernet") << 0x0812 << TFamily::BluetoothGateway;
        QTest::newRow("RS-485 gateway") << 0x0801 << TFamily::Rs485Gateway;
        QTest::newRow("gateway without options") << 0x0800 << TFamily::Rs485Gateway;
        QTest::newRow("logger") << 0x0405 << TFamily::Logger;
        QTest::newRow("logger, all options") << 0x07FF << TFamily::Logger;
        // The legacy words have no family bits at all, since 0x0101 & 0xFC00 is 0. They are
        // matched as whole values, which is why the near neighbour 0x0102 below is unsupported.
        QTest::newRow("legacy 0x0101") << 0x0101 << TFamily::Transmitter;
        QTest::newRow("legacy 0x0105") << 0x0105 << TFamily::Transmitter;
        QTest::newRow("legacy 0x0106") << 0x0106 << TFamily::Transmitter;
        QTest::newRow("legacy 0x0108") << 0x0108 << TFamily::Transmitter;
        QTest::newRow("no family") << 0x0000 << TFamily::Unsupported;
        QTest::newRow("unknown legacy code") << 0x0102 << TFamily::Unsupported;
        QTest::newRow("unknown family 0x1000") << 0x1000 << TFamily::Unsupported;
        // The low part equals the legacy word 0x0105, but 0x1000 is set as well, so the exact
        // match must fail.
        QTest::newRow("legacy code with family bits") << 0x1105 << TFamily::Unsupported;
        QTest::newRow("highest family bits") << 0xFC00 << TFamily::Unsupported;
    }
    void familyOfTypeWord()
    {
        QFETCH(int, type);
        QFETCH(TFamily, family);
        // The column is an int to suit the plain literals in the rows. The values lie between 0
        // and 0xFC00, so narrowing to 16 bits loses nothing.
        QCOMPARE(TFamilyViewFactory::FamilyOf(uint16_t(type)), family);
    }

    // Through the real table, each type word opens its family's view,
    // handed the client, the record and the parent; a word that names no
    // family opens none.
    void realTableOpensFamilyView_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("view");   // class name, empty for none
        const QString logger = QStringLiteral("TQiv::TMainWidget");
        const QString transmitter = QStringLiteral("TVeskme::TMainWidget");
        const QString bluetooth = QStringLiteral("TGwbt::TMainWidget");
        const QString rs485 = QStringLiteral("TGwrs::TMainWidget");
        // The last value, 0x07FF, has every bit below the family bit set, so options alone must
        // not change the family.
        for (int type : {0x0400, 0x0401, 0x0404, 0x040C, 0x04C1, 0x07FF})
            QTest::addRow("logger %04x", type) << type << logger;
        for (int type : {0x0C00, 0x0C01, 0x0C02, 0x0C81, 0x0CFF})
            QTest::addRow("transmitter %04x", type) << type << transmitter;
        for (int type : {0x0101, 0x0105, 0x0106, 0x0108})
            QTest::addRow("legacy transmitter %04x", type) << type << transmitter;
        // All of these have bit 0x10 set, and the RS-485 list below has it clear. The last values
        // of the two lists, 0x0BFF and 0x0BEF, differ in that one bit.
        for (int type : {0x0810, 0x0811, 0x0812, 0x0852, 0x0BFF})
            QTest::addRow("Bluetooth gateway %04x", type) << type << bluetooth;
        for (int type : {0x0800, 0x0801, 0x0802, 0x0842, 0x0BEF})
            QTest::addRow("RS-485 gateway %04x", type) << type << rs485;
        // 0x0107 lies between two legacy words, and 0x03FF sets all ten option bits without a
        // family bit. Neither may be taken for a neighbour.
        for (int type : {0x0000, 0x0102, 0x0107, 0x1000, 0x1105, 0xFC00, 0x03FF})
            QTest::addRow("unsupported %04x", type) << type << QString();
    }
    void realTableOpensFamilyView()
    {
        QFETCH(int, type);
        QFETCH(QString, view);
        // A real view reads from the instrument as soon as it exists.
        TInstrumentSimulator sim;
        const std::unique_ptr<ModbusClientBase> client = familyrig::StartClient(sim, familyrig::TLink::Tcp);
        QVERIFY(client);
        TMessageBoxAnswerer answerer;
        TDevInfo info{};
        info.DeviceType = uint16_t(type);
        QWidget parent;
        const TFamilyViewFactory::TView created = TFamilyViewFactory::Create(client.get(), &info, &parent);
        // Declared after the simulator, the client and the parent, so it is destroyed first. The
        // view thus goes while its client still exists, and leaves the parent's child list before
        // the parent would delete it.
        std::unique_ptr<QWidget> owned(created.widget);
        if (view.isEmpty()) {
            // An empty parent also shows that no widget was made and then left behind unreturned.
            QVERIFY(!created.widget);
            QVERIFY(parent.children().isEmpty());
            return;
        }
        QVERIFY(created.widget);
        // The meta-object gives the name with its namespace. That matters here because the four
        // views share the class name TMainWidget.
        QCOMPARE(QString::fromLatin1(created.widget->metaObject()->className()), view);
        QCOMPARE(created.widget->parentWidget(), &parent);
        QVERIFY(created.requests);
        QVERIFY(!created.requests().isEmpty());
        // Every family's view can put a close off and say when it came to
        // nothing; none has one put off as it opens.
        QVERIFY(created.closePutOff);
        QVERIFY(!created.closePutOff());
        QVERIFY(created.onCloseAbandoned);
        // The list is asked for again at each poll, and the wait ends when none of its requests is
        // busy. The log is therefore checked after the opening reads, and the view is not
        // destroyed in the middle of one.
        QVERIFY(familyrig::WaitFor(
            [&] {
                for (ModbusClientBase::TRequest* request : created.requests()) {
                    if (client->IsBusy(request))
                        return false;
                }
                return true;
            },
            10000));
        // It reads through the client it was handed.
        QCOMPARE(sim.Log().isEmpty(), false);
    }

    void unsupportedCreatesNothing()
    {
        TDevInfo info{};
        info.DeviceType = 0x1000;
        QWidget parent;
        // A null client is enough, since for an unsupported word no creator runs that could use
        // it.
        const TFamilyViewFactory::TView view = TFamilyViewFactory::Create(nullptr, &info, &parent);
        QVERIFY(!view.widget);
        QVERIFY(parent.children().isEmpty());
    }

    void placeholder_data()
    {
        QTest::addColumn<TFamily>("family");
        QTest::addColumn<int>("type");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("name");
        QTest::newRow("logger") << TFamily::Logger << 0x0405 << QSize(800, 400) << "Dalmor-Qiv-M-RHT-01-WIFI";
        QTest::newRow("transmitter") << TFamily::Transmitter << 0x0C02 << QSize(800, 400) << "ВЕСК-М.E";
        QTest::newRow("Bluetooth gateway") << TFamily::BluetoothGateway << 0x0811 << QSize(950, 400) << "GW-BT/RS";
        QTest::newRow("RS-485 gateway") << TFamily::Rs485Gateway << 0x0801 << QSize(900, 400) << "GW-RS";
    }
    void placeholder()
    {
        QFETCH(TFamily, family);
        QFETCH(int, type);
        QFETCH(QSize, size);
        QFETCH(QString, name);
        TDevInfo info{};
        info.DeviceType = uint16_t(type);
        // Shown as "2.a": the 2 is the top hex digit of 0x200A and the a its last one, in lower
        // case. The serial number 5 is padded with zeros to ten digits.
        info.FirmwareVersion = 0x200A;
        info.SerialLow = 5;
        QWidget parent;
        const TFamilyViewFactory::TView view =
            TPlaceholderView::Create(family, nullptr, reinterpret_cast<const char*>(&info), &parent);
        std::unique_ptr<QWidget> owned(view.widget);
        auto* placeholder = qobject_cast<TPlaceholderView*>(view.widget);
        QVERIFY(placeholder);
        QCOMPARE(placeholder->parentWidget(), &parent);
        QCOMPARE(placeholder->minimumSize(), size);
        QCOMPARE(placeholder->size(), size);
        QVERIFY(view.requests);
        // The placeholder does supply a request list, but an empty one. That differs from a view
        // without Requests, where the callback itself is unset.
        QVERIFY(view.requests().isEmpty());

        QTreeWidget* tree = placeholder->findChild<QTreeWidget*>();
        QVERIFY(tree);
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* group = tree->topLevelItem(0);
        QCOMPARE(group->text(0), QStringLiteral("О приборе"));
        // The three rows are checked by position: name, firmware version, serial number. The value
        // stands in column 1.
        QCOMPARE(group->childCount(), 3);
        QCOMPARE(group->child(0)->text(1), name);
        QCOMPARE(group->child(1)->text(1), QStringLiteral("2.a"));
        QCOMPARE(group->child(2)->text(1), QStringLiteral("0000000005"));
    }

    void setCreatorSwapsTableEntry()
    {
        TDevInfo info{};
        info.DeviceType = 0x0811;
        const char* seen = nullptr;
        // SetCreator hands back the entry it replaces, which is kept for restoring. The new
        // creator holds a reference to the local variable seen, so it is valid only while this
        // function runs.
        const TFamilyViewFactory::TCreator previous = TFamilyViewFactory::SetCreator(
            TFamily::BluetoothGateway, [&seen](ModbusClientBase* c, const char* d, QWidget* p) {
                seen = d;
                return TFamilyViewFactory::CreateView<TSilentView>(c, d, p);
            });
        QVERIFY(previous);
        QWidget parent;
        const TFamilyViewFactory::TView view = TFamilyViewFactory::Create(nullptr, &info, &parent);
        // The stub has no Q_OBJECT, so qobject_cast cannot be used on it. The widget has no owner
        // here but its parent, which deletes it.
        QVERIFY(dynamic_cast<TSilentView*>(view.widget));
        // Create passes on the address of the caller's record, not of a copy.
        QCOMPARE(seen, reinterpret_cast<const char*>(&info));
        // A view without a request list leaves none to wait for, and one
        // that cannot put a close off tells nothing about one.
        QVERIFY(!view.requests);
        QVERIFY(!view.closePutOff);
        QVERIFY(!view.onCloseAbandoned);

        // The creator returned here is the test's own, which shows that it was really in the table
        // until now.
        const TFamilyViewFactory::TCreator mine = TFamilyViewFactory::SetCreator(TFamily::BluetoothGateway, previous);
        QVERIFY(mine);
    }

    void createViewListsRequests()
    {
        TDevInfo info{};
        QWidget parent;
        const TFamilyViewFactory::TView view =
            TFamilyViewFactory::CreateView<TListingView>(nullptr, reinterpret_cast<const char*>(&info), &parent);
        auto* listing = dynamic_cast<TListingView*>(view.widget);
        QVERIFY(listing);
        QCOMPARE(listing->descriptor, reinterpret_cast<const char*>(&info));
        QVERIFY(view.requests);
        // Pointers are compared, so the list must name the request inside this view and not an
        // equal one elsewhere.
        QCOMPARE(view.requests(), QList<ModbusClientBase::TRequest*>{&listing->request});
    }

    // A view's put-off closes are read from the view itself, and its word
    // that one came to nothing reaches a handler for as long as the
    // handler's context lives.
    void createViewTellsPutOffCloses()
    {
        TDevInfo info{};
        QWidget parent;
        const TFamilyViewFactory::TView view =
            TFamilyViewFactory::CreateView<TPuttingOffView>(nullptr, reinterpret_cast<const char*>(&info), &parent);
        auto* putting = dynamic_cast<TPuttingOffView*>(view.widget);
        QVERIFY(putting);
        QVERIFY(view.closePutOff);
        QVERIFY(!view.closePutOff());
        putting->putOff = true;
        // The callback must ask the view again at each call. A value stored when the view was
        // created would still be false.
        QVERIFY(view.closePutOff());

        QVERIFY(view.onCloseAbandoned);
        int told = 0;
        auto context = std::make_unique<QObject>();
        // The context object bounds the life of the connection. While it exists one signal raises
        // the count to 1; once it is destroyed the second signal must leave the count at 1.
        view.onCloseAbandoned(context.get(), [&told] { ++told; });
        emit putting->CloseAbandoned();
        QCOMPARE(told, 1);
        context.reset();
        emit putting->CloseAbandoned();
        QCOMPARE(told, 1);
    }
};

// Supplies main with the application object that widgets need, and runs the private slots as
// tests. The include below brings in the moc code for the Q_OBJECT classes declared in this source
// file.
QTEST_MAIN(TestFamilyFactory)
#include "tst_familyfactory.moc"

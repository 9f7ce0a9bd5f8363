/*
 * Drives the TVeskme view against a simulated Modbus instrument and checks both ends: the text and
 * flags in the view's trees, and the frames and register image on the simulator. A test that opens
 * a view builds its own rig, starts it with a link, a device type and a block variant, opens the
 * view, and then waits for the settings read or for a poll before comparing. Edits go through real
 * editors and buttons, so they take the path from tree row to block to write frame. The last two
 * tests destroy the view while an editor is open or a transfer is running. The default QLocale is
 * the state that outlives a test, and it is reset before each one.
 */
#include <QtTest/QtTest>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

#include "support/FocusedEditor.h"
#include "support/MessageBoxAnswerer.h"
#include "families/VeskRig.h"
#include "families/veskme/IsVeskEthernet.h"

using namespace veskrig;

// Lets TLink travel inside a QVariant, which addColumn<TLink> and QFETCH need. The macro
// specialises a Qt template, so it has to stand at global scope with the qualified name, ahead of
// the first use.
Q_DECLARE_METATYPE(veskrig::TLink)

namespace {

// Builds the raw descriptor bytes that IsVeskEthernet reads through a char pointer. All fields but
// DeviceType are zero, so the type alone decides the answer. QByteArray copies the bytes, so the
// local struct may go out of scope.
QByteArray Descriptor(uint16_t type)
{
    TDevInfo info{};
    info.DeviceType = type;
    return QByteArray(reinterpret_cast<const char*>(&info), int(sizeof info));
}

// Reads the value column (1) of the row with this label. A missing row yields a visible marker
// instead of an empty string, so a comparison with QString() passes only for a row that exists and
// is blank.
QString Text(QTreeWidget* tree, const QString& label)
{
    QTreeWidgetItem* row = FindRow(tree, label);
    return row ? row->text(1) : QStringLiteral("<no row %1>").arg(label);
}

} // namespace

// Qt Test runs the private slots as tests and pairs each with the slot of the same name plus
// "_data", which supplies its rows. Renaming one of a pair without the other leaves the test
// without its data, and QFETCH then fails.
class TstVeskme : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void ethernetVariant_data();
    void ethernetVariant();

    void opensOnItsVariant_data();
    void opensOnItsVariant();

    void pollCycle_data();
    void pollCycle();

    void readingsFollowTheLocale_data();
    void readingsFollowTheLocale();

    void sensorFaultMarksReadings();

    void failedReadShowsLinkError_data();
    void failedReadShowsLinkError();

    void editedSettingsAreSaved_data();
    void editedSettingsAreSaved();

    void factoryValues_data();
    void factoryValues();

    void destroyedWithEditorOpen_data();
    void destroyedWithEditorOpen();

    void destroyedMidTransfer_data();
    void destroyedMidTransfer();
};

// Qt Test calls this before each test function and again before each data row. The reset matters
// because readingsFollowTheLocale changes the process-wide default, while other tests expect a
// decimal point, as in " 21.3".
void TstVeskme::init()
{
    QLocale::setDefault(QLocale::c());
}

void TstVeskme::ethernetVariant_data()
{
    // The column is int because the hex literals below are int, and Qt Test requires a streamed
    // value to have exactly the column's type. The tests narrow it to uint16_t when they use it.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ethernet");
    QTest::newRow("0C00 RS-485") << 0x0C00 << false;
    QTest::newRow("0C01 RS-485") << 0x0C01 << false;
    // In the 0x0C family bit 1 (value 2) decides: 0x0C02, 0x0C03 and 0x0C82 have it set, 0x0C00,
    // 0x0C01 and 0x0C81 do not. The legacy types do not follow that bit: 0x0105 has it clear yet
    // is Ethernet, and 0x0106 has it set yet is not, so they need to be told apart by whole value.
    QTest::newRow("0C02 Ethernet") << 0x0C02 << true;
    QTest::newRow("0C03 RS-485 and Ethernet") << 0x0C03 << true;
    QTest::newRow("0C81 sensor model RS-485") << 0x0C81 << false;
    QTest::newRow("0C82 sensor model Ethernet") << 0x0C82 << true;
    QTest::newRow("legacy 0101") << 0x0101 << false;
    QTest::newRow("legacy 0105") << 0x0105 << true;
    QTest::newRow("legacy 0106") << 0x0106 << false;
    QTest::newRow("legacy 0108") << 0x0108 << true;
    // The Ethernet bit means nothing outside the transmitter family.
    QTest::newRow("logger with Ethernet bit") << 0x0402 << false;
    QTest::newRow("legacy-looking 0102") << 0x0102 << false;
}

void TstVeskme::ethernetVariant()
{
    QFETCH(int, type);
    QFETCH(bool, ethernet);
    QCOMPARE(TVeskme::IsVeskEthernet(Descriptor(uint16_t(type)).constData()), ethernet);
}

// Crosses both links with new and legacy types. Each row ties a type to the block it must read and
// to the setting groups it must show, so a type classified wrongly fails on the frame as well as
// on the tree.
void TstVeskme::opensOnItsVariant_data()
{
    QTest::addColumn<TLink>("link");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("readFrame");
    QTest::addColumn<QStringList>("groups");

    const QStringList rs{QStringLiteral("Настройки подключения Modbus Rtu")};
    const QStringList ethernet{QStringLiteral("Настройки подключения Modbus Rtu"),
                               QStringLiteral("Настройки подключения Modbus Tcp/Ip")};
    QTest::newRow("tcp 0C01") << TLink::Tcp << 0x0C01 << kReadRsBlock << rs;
    QTest::newRow("tcp 0C02") << TLink::Tcp << 0x0C02 << kReadEthernetBlock << ethernet;
    QTest::newRow("tcp legacy 0105") << TLink::Tcp << 0x0105 << kReadEthernetBlock << ethernet;
    QTest::newRow("rtu 0C01") << TLink::Rtu << 0x0C01 << kReadRsBlock << rs;
    QTest::newRow("rtu 0C02") << TLink::Rtu << 0x0C02 << kReadEthernetBlock << ethernet;
    QTest::newRow("rtu legacy 0106") << TLink::Rtu << 0x0106 << kReadRsBlock << rs;
}

void TstVeskme::opensOnItsVariant()
{
    QFETCH(TLink, link);
    QFETCH(int, type);
    QFETCH(QByteArray, readFrame);
    QFETCH(QStringList, groups);
    // The variant is derived from the expected frame rather than kept in a column of its own, so
    // the block the simulator serves and the request the view must send cannot disagree within a
    // row.
    const bool ethernet = readFrame == kReadEthernetBlock;

    TRig rig;
    QVERIFY2(rig.Start(link, uint16_t(type), ethernet), LinkName(link));
    TVeskme::TMainWidget* view = rig.Open();
    view->show();

    QCOMPARE(QString(view->metaObject()->className()), QStringLiteral("TVeskme::TMainWidget"));
    // The slot is looked up by its text signature, so the spelling "AreModifed" and the bool&
    // argument are both part of what is checked. indexOfSlot returns -1 when nothing matches.
    QVERIFY(view->metaObject()->indexOfSlot("AreModifed(bool&)") >= 0);
    QCOMPARE(view->count(), 2);
    QCOMPARE(view->tabText(0), QStringLiteral("Измерения"));
    QCOMPARE(view->tabText(1), QStringLiteral("Настройки"));
    QCOMPARE(view->minimumSize(), QSize(800, 400));

    // The log is inspected only after the settings have arrived; before that it could be empty.
    // Both links are compared with the same expected frame, which is why the log goes through
    // RtuForms first.
    QVERIFY(rig.WaitForSettings());
    const QList<QByteArray> frames = RtuForms(rig.sim.Log());
    QVERIFY(!frames.isEmpty());
    QCOMPARE(frames.first().toHex(' '), readFrame.toHex(' '));

    QTreeWidget* tree = rig.SettingsTree();
    QCOMPARE(Titles(tree), groups);
    QCOMPARE(Text(tree, QStringLiteral("Скорость ")), QStringLiteral("38400"));
    QCOMPARE(Text(tree, QStringLiteral("Бит чётности последовательного порта")), QStringLiteral("Нечет"));
    QCOMPARE(Text(tree, QStringLiteral("Стоп-биты последовательного порта")), QStringLiteral("1.5"));
    QCOMPARE(Text(tree, QStringLiteral("Время ответа на Modbus-запрос, х10мс")), QStringLiteral("4"));
    if (ethernet) {
        QCOMPARE(Text(tree, QStringLiteral("Сетевой IP-адрес")), QStringLiteral("10.1.2.3"));
        QCOMPARE(Text(tree, QStringLiteral("Маска подсети")), QStringLiteral("255.255.0.0"));
        QCOMPARE(Text(tree, QStringLiteral("Адрес шлюза сети")), QStringLiteral("10.1.2.254"));
        QCOMPARE(Text(tree, QStringLiteral("Адрес DNS-сервера")), QStringLiteral("10.8.4.4"));
        QCOMPARE(Text(tree, QStringLiteral("Время удержания соединения сервером, с")), QStringLiteral("120"));
    }
    QCOMPARE(Titles(rig.MeasTree()),
             (QStringList{QStringLiteral("О приборе"), QStringLiteral("Показания прибора")}));

    // A clean read leaves nothing to save.
    bool modified = true;
    // The flag starts out true, so the check fails if the slot leaves its argument unwritten as
    // well as if it reports a change.
    view->AreModifed(modified);
    QVERIFY(!modified);
}

void TstVeskme::pollCycle_data()
{
    QTest::addColumn<TLink>("link");
    QTest::newRow("tcp") << TLink::Tcp;
    QTest::newRow("rtu") << TLink::Rtu;
}

void TstVeskme::pollCycle()
{
    QFETCH(TLink, link);
    TRig rig;
    QVERIFY(rig.Start(link, 0x0C01, false));
    // The page's timer starts while the view is being built.
    const qint64 opening = rig.sim.Now();
    // The timer starts somewhere between the two clock readings around this call. Time counted
    // from "opening" can only overstate the real delay and is held to the lower bound; time
    // counted from "opened" can only understate it and is held to the upper bound. A slow opening
    // therefore cannot fail the test.
    rig.Open();
    const qint64 opened = rig.sim.Now();

    // The settings read, then two whole cycles and the start of a third.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.Log().size() >= 6, 20000);
    // Polling goes on while the checks run, so one copy of the log is taken and both the frames
    // and the timestamps come from it. Indexes then mean the same frame in each.
    const QList<TLoggedFrame> log = rig.sim.Log();
    const QList<QByteArray> frames = RtuForms(log);
    QCOMPARE(frames.at(0).toHex(' '), kReadRsBlock.toHex(' '));
    QCOMPARE(frames.at(1).toHex(' '), kReadSensor.toHex(' '));
    QCOMPARE(frames.at(2).toHex(' '), kReadMeasurements.toHex(' '));
    QCOMPARE(frames.at(3).toHex(' '), kReadSensor.toHex(' '));
    QCOMPARE(frames.at(4).toHex(' '), kReadMeasurements.toHex(' '));
    QCOMPARE(frames.at(5).toHex(' '), kReadSensor.toHex(' '));

    // The first cycle starts a period after the view opened, however long
    // the port and the settings read took; each cycle starts a period after
    // the answer that ended the previous one (its request came before it),
    // and its two reads follow each other at once.
    constexpr int period = TVeskme::TMeasWidget::PollPeriodMs;
    // Both bounds derive from the widget's own period, so they follow a change to it. The fixed
    // waits in this test and the others (20000 and 8000 ms) do not, and a much longer period would
    // outlast them.
    const qint64 shortest = familyrig::ShortestPause(period);
    const qint64 longest = familyrig::LongestPause(period);
    const auto gap = [&log](int from, int to) { return log.at(to).msecs - log.at(from).msecs; };
    QVERIFY2(log.at(1).msecs - opening >= shortest, qPrintable(QString::number(log.at(1).msecs - opening)));
    QVERIFY2(log.at(1).msecs - opened <= longest, qPrintable(QString::number(log.at(1).msecs - opened)));
    // Frames 1 and 2 are the first cycle, 3 and 4 the second, and 5 opens the third. The pauses
    // are thus 2 to 3 and 4 to 5, while 1 to 2 lies inside a cycle and must be shorter than a
    // pause.
    QVERIFY2(gap(2, 3) >= shortest && gap(2, 3) <= longest, qPrintable(QString::number(gap(2, 3))));
    QVERIFY2(gap(4, 5) >= shortest && gap(4, 5) <= longest, qPrintable(QString::number(gap(4, 5))));
    QVERIFY2(gap(1, 2) < shortest, qPrintable(QString::number(gap(1, 2))));
}

void TstVeskme::readingsFollowTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("humidity");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("dewPoint");
    // The texts are compared exactly, including the leading space: each is five characters wide,
    // so " 45,3" and " -5,2" line up. Only the decimal separator differs between the two rows.
    QTest::newRow("russian") << QLocale(QLocale::Russian, QLocale::Russia) << QStringLiteral(" 45,3")
                             << QStringLiteral(" 21,3") << QStringLiteral(" -5,2");
    QTest::newRow("c") << QLocale::c() << QStringLiteral(" 45.3") << QStringLiteral(" 21.3")
                       << QStringLiteral(" -5.2");
}

void TstVeskme::readingsFollowTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, humidity);
    QFETCH(QString, temperature);
    QFETCH(QString, dewPoint);
    // Set before the view is built, so that construction and the later refreshes both run under
    // the chosen locale. init() puts the C locale back for the next row.
    QLocale::setDefault(locale);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0C02, true));
    rig.Open()->show();
    QTreeWidget* tree = rig.MeasTree();
    QTreeWidgetItem* readings = FindTitle(tree, QStringLiteral("Показания прибора"));
    QVERIFY(readings);
    // Nothing is shown before the first poll.
    QCOMPARE(Text(tree, QStringLiteral("Относительная влажность, %")), QString());

    QTRY_COMPARE_WITH_TIMEOUT(Text(tree, QStringLiteral("Относительная влажность, %")), humidity, 8000);
    // Only the humidity is waited for. The other readings are compared at once, without returning
    // to the event loop, so one refresh has to fill them all.
    QCOMPARE(Text(tree, QStringLiteral("Температура, °C")), temperature);
    QCOMPARE(Text(tree, QStringLiteral("Температура точки росы, °C")), dewPoint);
    // The title row's value column carries the group's error text, so blank there, together with
    // enabled children, means the readings are valid.
    QCOMPARE(readings->text(1), QString());
    QVERIFY(readings->child(1)->flags() & Qt::ItemIsEnabled);
    QCOMPARE(Text(tree, QStringLiteral("Наименование")), QStringLiteral("ВЕСК-М.E"));
    QCOMPARE(Text(tree, QStringLiteral("Серийный номер")), QStringLiteral("0000000005"));
}

void TstVeskme::sensorFaultMarksReadings()
{
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0C01, false));
    // Raised before the view opens, so the very first poll already meets the fault and no unmarked
    // refresh comes before it.
    rig.sim.SetDiscreteInputs(40, {true});
    rig.Open()->show();
    QTreeWidget* tree = rig.MeasTree();
    QTreeWidgetItem* readings = FindTitle(tree, QStringLiteral("Показания прибора"));
    QTreeWidgetItem* identity = FindTitle(tree, QStringLiteral("О приборе"));
    QVERIFY(readings && identity);

    // The readings are refreshed as read, then marked.
    QTRY_COMPARE_WITH_TIMEOUT(readings->text(1), QStringLiteral("Ошибка датчика"), 8000);
    // A sensor fault does not hide the numbers: the value read is still shown, but its row loses
    // all item flags and so appears disabled. The mark stays on the readings group, unlike a link
    // error, which also marks the identity group.
    QCOMPARE(Text(tree, QStringLiteral("Температура, °C")), QStringLiteral(" 21.3"));
    QCOMPARE(readings->child(3)->flags(), Qt::ItemFlags());
    QVERIFY(!readings->icon(1).isNull());
    QCOMPARE(identity->text(1), QString());
    QVERIFY(identity->child(0)->flags() & Qt::ItemIsEnabled);

    // The fault goes and the next refresh clears the mark; polling never
    // stopped meanwhile.
    rig.sim.SetDiscreteInputs(40, {false});
    // Nothing in the test triggers a refresh here, so the mark can clear only through a later
    // poll. That is what shows the timer kept running during the fault.
    QTRY_COMPARE_WITH_TIMEOUT(readings->text(1), QString(), 8000);
    QVERIFY(readings->child(3)->flags() & Qt::ItemIsEnabled);
}

void TstVeskme::failedReadShowsLinkError_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("reg");
    // The first number is the Modbus function: 2 reads discrete inputs, 4 reads input registers.
    // The rows make the first and the second read of a poll cycle fail in turn.
    QTest::newRow("sensor read fails") << 2 << 40;
    QTest::newRow("readings read fails") << 4 << 18;
}

void TstVeskme::failedReadShowsLinkError()
{
    QFETCH(int, function);
    QFETCH(int, reg);
    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0C01, false));
    rig.Open()->show();
    QTreeWidget* tree = rig.MeasTree();
    QTreeWidgetItem* readings = FindTitle(tree, QStringLiteral("Показания прибора"));
    QTreeWidgetItem* identity = FindTitle(tree, QStringLiteral("О приборе"));
    // Waits for one good cycle before injecting the failure, so the test sees the error replace
    // live readings and not merely an empty page.
    QTRY_COMPARE_WITH_TIMEOUT(Text(tree, QStringLiteral("Температура, °C")), QStringLiteral(" 21.3"), 8000);

    rig.sim.SetException(function, reg, 4);
    QTRY_COMPARE_WITH_TIMEOUT(readings->text(1), QStringLiteral("Ошибка связи"), 8000);
    QCOMPARE(identity->text(1), QStringLiteral("Ошибка связи"));
    QCOMPARE(readings->child(3)->flags(), Qt::ItemFlags());
    QCOMPARE(identity->child(0)->flags(), Qt::ItemFlags());
    // A failed sensor read ends the cycle before the readings are asked for.
    if (function == 2) {
        // Had the cycle gone on after the failed sensor read, the request for the readings would
        // be the last frame in the log. Later cycles fail at the same step, so the sensor request
        // stays last even if another one has begun.
        const QList<QByteArray> frames = RtuForms(rig.sim.Log());
        QCOMPARE(frames.last().toHex(' '), kReadSensor.toHex(' '));
    }

    // The failure ended one cycle only: the next one recovers.
    rig.sim.ClearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(readings->text(1), QString(), 8000);
    QCOMPARE(identity->text(1), QString());
}

void TstVeskme::editedSettingsAreSaved_data()
{
    QTest::addColumn<TLink>("link");
    QTest::addColumn<bool>("ethernet");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("tcp address") << TLink::Tcp << true << QStringLiteral("Сетевой адрес Modbus")
                                 << QStringLiteral("42") << 0 << QByteArray::fromHex("2A000000");
    QTest::newRow("tcp speed") << TLink::Tcp << true << QStringLiteral("Скорость ") << QStringLiteral("115200")
                               << 4 << QByteArray::fromHex("07000000");
    QTest::newRow("tcp ip address") << TLink::Tcp << true << QStringLiteral("Сетевой IP-адрес")
                                    << QStringLiteral("192.168.7.9") << 20 << QByteArray::fromHex("C0A80709");
    QTest::newRow("tcp keep-alive") << TLink::Tcp << true << QStringLiteral("Время удержания соединения сервером, с")
                                    << QStringLiteral("7200") << 40 << QByteArray::fromHex("201C0000");
    QTest::newRow("rtu response time") << TLink::Rtu << false
                                       << QStringLiteral("Время ответа на Modbus-запрос, х10мс")
                                       << QStringLiteral("10") << 16 << QByteArray::fromHex("0A000000");
}

// Follows one edit all the way: the editor changes the row's text, the view reports itself
// modified, saving sends a single write, the simulator's registers hold the new image, and the
// view reports itself unmodified again.
void TstVeskme::editedSettingsAreSaved()
{
    QFETCH(TLink, link);
    QFETCH(bool, ethernet);
    QFETCH(QString, row);
    QFETCH(QString, value);
    QFETCH(int, offset);
    QFETCH(QByteArray, stored);

    TRig rig;
    QVERIFY(rig.Start(link, ethernet ? 0x0C02 : 0x0C01, ethernet));
    TVeskme::TMainWidget* view = rig.Open();
    view->show();
    view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());
    QTreeWidget* tree = rig.SettingsTree();

    bool edited = false;
    // The row label selects the editor type, so it must match the data row exactly, trailing space
    // included. A setting that uses another kind of editor needs its own branch, because the final
    // branch assumes a spin box.
    if (row == QStringLiteral("Скорость "))
        edited = EditRow<QComboBox>(tree, row, [&](QComboBox* c) { c->setCurrentIndex(c->findText(value)); });
    else if (row == QStringLiteral("Сетевой IP-адрес"))
        edited = EditRow<QLineEdit>(tree, row, [&](QLineEdit* e) {
            // Selecting the whole text first makes the typed address replace the old one. The keys
            // go in one by one, so the editor handles them as it would a user's typing.
            e->selectAll();
            QTest::keyClicks(e, value);
        });
    else
        edited = EditRow<QSpinBox>(tree, row, [&](QSpinBox* s) { s->setValue(value.toInt()); });
    QVERIFY(edited);
    QCOMPARE(Text(tree, row), value);
    bool modified = false;
    view->AreModifed(modified);
    QVERIFY(modified);

    // Created before the click so that it is already in place when saving raises its message box.
    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    // Function 16 is Modbus "write multiple registers". Comparing with the count before the click
    // shows that the save sent exactly one write.
    const int writesBefore = rig.CountFrames(16);
    QTest::mouseClick(rig.Button(QStringLiteral("Сохранить")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(1, 8000));
    QCOMPARE(answerer.Seen().first().text, QStringLiteral("Настройки сохранены"));
    QCOMPARE(rig.CountFrames(16), writesBefore + 1);

    // Starts from the sample block the instrument held, overwrites just the edited bytes and then
    // recomputes the CRC. The trailer has to come last because it covers the changed bytes.
    // Comparing the whole image also catches a save that disturbs a neighbouring setting.
    QByteArray expected = SampleBlock(ethernet);
    expected.replace(offset, stored.size(), stored);
    StoreCrc32Trailer(expected);
    QCOMPARE(rig.sim.HoldingImage(2000, expected.size()).toHex(' '), expected.toHex(' '));
    // The write went to the block's registers and no further.
    const TLoggedFrame write = rig.sim.Log().last();
    QCOMPARE(int(write.FirstRegister()), 2000);
    // A Modbus register holds two bytes, so the register count is half the image size, trailer
    // included.
    QCOMPARE(int(write.Count()), expected.size() / 2);

    // What was written is now what the view knows to be on the instrument.
    QTRY_VERIFY(view->SettingsWidget()->isEnabled());
    // The flag still holds true from the check after the edit, so the slot has to clear it for the
    // next line to pass.
    view->AreModifed(modified);
    QVERIFY(!modified);
}

void TstVeskme::factoryValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("factory"); // the block image without its trailer

    // Five 32-bit little-endian fields in the order of the rows checked below: address 0xF7 = 247,
    // speed code 3 for 9600, parity code 1 for "Чёт", stop-bit code 0 for 1.0, response time 1.
    const QByteArray line = QByteArray::fromHex("F7000000" "03000000" "01000000" "00000000" "01000000");
    // Six more fields, used by the Ethernet variant only: address, mask, gateway and DNS server as
    // four bytes each in written order, then automatic configuration off, then the keep-alive time
    // 0x3C = 60 s.
    const QByteArray network = QByteArray::fromHex("C0A800FE" "FFFFFF00" "C0A80001" "08080808" "00000000"
                                                   "3C000000");
    QTest::newRow("RS-485 0C01") << 0x0C01 << line;
    QTest::newRow("Ethernet 0C02") << 0x0C02 << line + network;
}

// Works in two stages. Confirming the reset changes only what the view shows and marks it
// modified; the simulator must see no write until the save button is pressed, after which its
// registers must match the factory image.
void TstVeskme::factoryValues()
{
    QFETCH(int, type);
    QFETCH(QByteArray, factory);
    // The serial-line part is 5 fields of 4 bytes, 20 in all. The Ethernet image adds 6 fields and
    // reaches 44, so anything above 20 is the Ethernet variant.
    const bool ethernet = factory.size() > 20;

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, uint16_t(type), ethernet));
    TVeskme::TMainWidget* view = rig.Open();
    view->show();
    view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());
    QTreeWidget* tree = rig.SettingsTree();

    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    // Two boxes are expected in a fixed order: the reset question, which needs Yes, and later the
    // notice that the settings were saved. The box count is cumulative, which is why the second
    // wait asks for 2 and reads index 1.
    answerer.Answer(QMessageBox::Yes);
    QTest::mouseClick(rig.Button(QStringLiteral("Сбросить")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(1));
    QCOMPARE(answerer.Seen().first().text, QStringLiteral("Сбросить настройки на всех вкладках?"));

    QTRY_COMPARE(Text(tree, QStringLiteral("Сетевой адрес Modbus")), QStringLiteral("247"));
    QCOMPARE(Text(tree, QStringLiteral("Скорость ")), QStringLiteral("9600"));
    QCOMPARE(Text(tree, QStringLiteral("Бит чётности последовательного порта")), QStringLiteral("Чёт"));
    QCOMPARE(Text(tree, QStringLiteral("Стоп-биты последовательного порта")), QStringLiteral("1.0"));
    QCOMPARE(Text(tree, QStringLiteral("Время ответа на Modbus-запрос, х10мс")), QStringLiteral("1"));
    if (ethernet) {
        QCOMPARE(Text(tree, QStringLiteral("Режим автоматического получения настроек")), QStringLiteral("Выкл"));
        QCOMPARE(Text(tree, QStringLiteral("Сетевой IP-адрес")), QStringLiteral("192.168.0.254"));
        QCOMPARE(Text(tree, QStringLiteral("Маска подсети")), QStringLiteral("255.255.255.0"));
        QCOMPARE(Text(tree, QStringLiteral("Адрес шлюза сети")), QStringLiteral("192.168.0.1"));
        QCOMPARE(Text(tree, QStringLiteral("Адрес DNS-сервера")), QStringLiteral("8.8.8.8"));
        QCOMPARE(Text(tree, QStringLiteral("Время удержания соединения сервером, с")), QStringLiteral("60"));
    }
    // The instrument is untouched until the user saves.
    QCOMPARE(rig.CountFrames(16), 0);
    bool modified = false;
    view->AreModifed(modified);
    QVERIFY(modified);

    QTest::mouseClick(rig.Button(QStringLiteral("Сохранить")), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(2, 8000));
    QCOMPARE(answerer.Seen().at(1).text, QStringLiteral("Настройки сохранены"));
    // The factory column holds no trailer, so the CRC is added here before the comparison with the
    // registers.
    const QByteArray expected = WithCrc32Trailer(factory);
    QCOMPARE(rig.sim.HoldingImage(2000, expected.size()).toHex(' '), expected.toHex(' '));
    QCOMPARE(rig.CountFrames(16), 1);
}

// The rows vary the kind of setting being edited and whether the view stands alone or sits inside
// a window, since the two are torn down along different paths.
void TstVeskme::destroyedWithEditorOpen_data()
{
    QTest::addColumn<bool>("ethernet");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("inWindow");

    QTest::newRow("address, view alone") << false << QStringLiteral("Сетевой адрес Modbus") << false;
    QTest::newRow("speed, in window") << false << QStringLiteral("Скорость ") << true;
    QTest::newRow("ip address, view alone") << true << QStringLiteral("Сетевой IP-адрес") << false;
    QTest::newRow("dhcp, in window") << true << QStringLiteral("Режим автоматического получения настроек") << true;
    QTest::newRow("keep-alive, in window") << true << QStringLiteral("Время удержания соединения сервером, с")
                                           << true;
}

void TstVeskme::destroyedWithEditorOpen()
{
    // The editor commits when the focus leaves it, which destroying the
    // view brings about: that must happen while the blocks and the groups
    // it writes through still exist.
    QFETCH(bool, ethernet);
    QFETCH(QString, row);
    QFETCH(bool, inWindow);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, ethernet ? 0x0C02 : 0x0C01, ethernet));
    if (inWindow) {
        rig.OpenInWindow();
    } else {
        rig.Open();
        rig.view->show();
    }
    rig.view->setCurrentIndex(1);
    QVERIFY(rig.WaitForSettings());
    QTreeWidget* tree = rig.SettingsTree();
    QTreeWidgetItem* item = FindRow(tree, row);
    QVERIFY(item);
    // Column 1 holds the values and is the one that gets an editor. The tree, the item and this
    // index belong to the view, so none of them may be used after the next call.
    const QModelIndex index = tree->indexFromItem(item, 1);
    QVERIFY(rig.DestroyWithEditorOpen(tree, index));
}

void TstVeskme::destroyedMidTransfer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("function");
    // Function 3 reads holding registers and 16 writes them: the two directions in which the
    // settings block moves.
    QTest::newRow("read") << QStringLiteral("Читать") << 3;
    QTest::newRow("save") << QStringLiteral("Сохранить") << 16;
}

void TstVeskme::destroyedMidTransfer()
{
    // The page goes while the worker still fills or sends its image: the
    // exchange ends unseen, with no message and no write into freed memory.
    QFETCH(QString, button);
    QFETCH(int, function);

    TRig rig;
    QVERIFY(rig.Start(TLink::Tcp, 0x0C02, true));
    rig.OpenInWindow();
    rig.view->setCurrentIndex(1);
    // The read made on opening has to finish first; otherwise it could be the exchange that is
    // held, and it would blur the frame count taken below.
    QVERIFY(rig.WaitForSettings());
    // The answer stays on the wire until the page is going.
    rig.sim.Hold(function, 2000);
    const int framesBefore = rig.CountFrames(uint8_t(function));

    TMessageBoxAnswerer answerer(QMessageBox::No);
    QTest::mouseClick(rig.Button(button), Qt::LeftButton);
    // Seeing the request in the simulator's log proves that the exchange is under way. Destroying
    // the page earlier might only test a transfer that had not begun.
    QTRY_COMPARE_WITH_TIMEOUT(rig.CountFrames(uint8_t(function)), framesBefore + 1, 8000);
    // The exchange ends once the page is going; its completion finds no page.
    QVERIFY(rig.DestroyMidExchange(function, 2000));
    // Runs the event loop a little longer so that a late completion or message box has time to
    // appear. Without it the check for no boxes could pass merely because nothing had been
    // delivered yet.
    QTest::qWait(100);
    QVERIFY(answerer.Seen().isEmpty());
}

// The test class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the class definition; without it the meta-object code would be missing at link time.
QTEST_MAIN(TstVeskme)
#include "tst_veskme.moc"

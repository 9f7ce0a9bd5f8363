// The network connection page: address validation, typing help, the client
// it configures, and the connection history file.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QFileInfo>
#include <QtGui/QStandardItemModel>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Resources.h"
#include "connection/TConSelectWindow.h"
#include "connection/TConnectionParams.h"
#include "connection/TFamilyViewFactory.h"
#include "connection/TMbtcpipconWidget.h"
#include "connection/TSerialPortList.h"
#include "connection/TWorkWindow.h"
#include "modbus/ModbusClientTcpip.h"
#include "settings/TDevInfo.h"
#include "support/InstrumentSimulator.h"
#include "support/MessageBoxAnswerer.h"
#include "support/PlaceholderView.h"
#include "support/Unprivileged.h"
#include "widgets/TButton.h"
#include "widgets/TTab.h"

using TFamily = TFamilyViewFactory::TFamily;
using TEntries = QList<QPair<QString, QString>>;
// Drives the network page through its combo box and compares what it shows, the client it
// configures and the bytes of "ini.xml" in the working directory. The page reads the history while
// it is constructed, so a test puts the file in place first and opens the page afterwards;
// OnConnectedTo then makes it save. Helpers build the expected document and combo texts from one
// list of host and port pairs. The page keeps a pointer to the shared params, and the setup before
// each row clears both the file and the params.
Q_DECLARE_METATYPE(TEntries)

namespace {

// The ampersand has to be replaced first. Done last, it would also hit the entities just written
// and turn &quot; into &amp;quot;. A host of a&b comes out as a&amp;b.
QString AttributeText(const QString& value)
{
    QString out = value;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    return out;
}

// The three-line history document for up to 32 entries, the rest empty.
QByteArray Document(const TEntries& entries)
{
    QString doc = QStringLiteral("<Settings>\n    <ConnectionsHistory");
    for (int i = 0; i < 32; ++i) {
        // value() gives an empty pair past the end of the list, so a short list still yields all
        // 32 numbered pairs, the unused ones as empty attributes.
        const QPair<QString, QString> e = entries.value(i);
        // The index goes in first and fills both %1 places. The two texts then go in with a single
        // call, so that a percent sign inside the host could not be taken for the place of the
        // port.
        doc += QStringLiteral(" host%1=\"%2\" port%1=\"%3\"").arg(i).arg(AttributeText(e.first), AttributeText(e.second));
    }
    doc += QStringLiteral("/>\n</Settings>");
    return doc.toUtf8();
}

// The name is relative, so the file lands in whatever folder is current: the shared temporary one,
// or that of a TOwnFolder. Closing on destruction flushes the bytes before the page reads them.
void WriteFile(const QByteArray& bytes)
{
    QFile file(QStringLiteral("ini.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray ReadFile()
{
    QFile file(QStringLiteral("ini.xml"));
    // The marker keeps a file that cannot be opened apart from an empty one, which
    // noFileGivesDefaultEntry expects to find.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEntries Numbered(int count)
{
    TEntries entries;
    for (int i = 0; i < count; ++i)
        entries.append({QStringLiteral("10.0.%1.%2").arg(i / 10).arg(i % 10 + 1), QStringLiteral("502")});
    return entries;
}

// The combo texts 32 entries give: host:port for a used one, empty otherwise.
QStringList Texts(const TEntries& entries)
{
    QStringList texts;
    for (int i = 0; i < 32; ++i) {
        const QPair<QString, QString> e = entries.value(i);
        // An entry with just one half filled counts as unused and shows as empty text, though the
        // file may still hold that half.
        texts.append(!e.first.isEmpty() && !e.second.isEmpty() ? e.first + QLatin1Char(':') + e.second : QString());
    }
    return texts;
}

// Reads what a combo really shows, for comparison with the expected texts of the other overload.
QStringList Texts(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// The first entries of a history file that goes wrong after them.
const TEntries kBeforeFault = {{QStringLiteral("10.0.0.1"), QStringLiteral("502")},
                               {QStringLiteral("10.0.0.2"), QStringLiteral("503")}};
// The attributes go in raw and unescaped, so a caller can break the XML inside the element. The
// two good entries come before them, and the expected result is that they survive.
QByteArray FaultAfterTwo(const QByteArray& attributes)
{
    return "<Settings>\n    <ConnectionsHistory host0=\"10.0.0.1\" port0=\"502\" host1=\"10.0.0.2\" port1=\"503\" "
        + attributes + "/>\n</Settings>";
}

// Each entity refers ten times to the one below. e0 has 10 characters, e1 has 100, and e9 would
// have 10 to the power of 10, from a document of under a thousand characters. Expanding it would
// exhaust memory, so the reader has to stop at the reference.
QByteArray EntityBomb()
{
    QByteArray dtd = "<!DOCTYPE Settings [<!ENTITY e0 \"0123456789\">";
    for (int i = 1; i < 10; ++i) {
        dtd += "<!ENTITY e" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            dtd += "&e" + QByteArray::number(i - 1) + ";";
        dtd += "\">";
    }
    // The complete entry 3 after the reference must not appear in the result, since reading ends
    // at the error.
    return dtd + "]>\n" + FaultAfterTwo("host2=\"&e9;\" port2=\"1\" host3=\"10.0.0.4\" port3=\"502\"");
}

// The files beside "ini.xml" under another name that a save kept.
QStringList KeptCopies()
{
    // The pattern asks for a dot after "ini.xml", so the history file itself is not listed.
    // Sorting by name gives the lists a fixed order for comparison.
    return QDir::current().entryList({QStringLiteral("ini.xml.*")}, QDir::Files | QDir::Hidden | QDir::System,
                                     QDir::Name);
}

QByteArray ReadFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A folder of its own as the working directory, owned by the user that
// unprivileged::Run runs as, with the permissions asked for; left and
// removed again on destruction.
class TOwnFolder
{
public:
    // The members are initialised in the order of their declaration, so previous is set before
    // path is built from it. Swapping the two declarations would build the path from an empty
    // string.
    explicit TOwnFolder(const QString& name) : previous(QDir::currentPath()), path(QDir(previous).filePath(name))
    {
        QDir(path).removeRecursively();
        // The order counts: the folder is made, then handed over, and only then made current. A
        // constructor cannot return a failure, so the result goes into ok, which the tests check
        // before they write anything.
        ok = QDir().mkpath(path) && unprivileged::HandOver(path) && QDir::setCurrent(path);
    }
    ~TOwnFolder()
    {
        // A test may have made the folder read-only, and then its contents could not be deleted by
        // an ordinary user. The permissions come back first, the working directory leaves the
        // folder next, and the removal comes last.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir::setCurrent(previous);
        QDir(path).removeRecursively();
    }
    bool ok = false;

private:
    QString previous;
    QString path;
};

// Watches a named pipe from another thread: should anything open it for
// reading, this opens its writing end at once and closes it again, so that
// the open returns (and a read sees the end) instead of waiting forever.
class TPipeWatch
{
public:
    // The thread starts in the initialiser list and at once reads stop. Both flags are declared
    // before the thread, so they have their values by then; moving the thread above them would
    // break this. The path is copied into the lambda, so the caller's array need not outlive the
    // call.
    explicit TPipeWatch(const QByteArray& path)
        : thread([this, path] {
              while (!stop) {
                  // With O_NONBLOCK, opening a pipe for writing fails at once as long as nobody
                  // has it open for reading. A valid descriptor therefore proves that there is a
                  // reader, and the watch itself never hangs.
                  const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      opened = true;
                      ::close(fd);
                  }
                  // Short enough to release a blocked reader quickly, without keeping a processor
                  // busy in between.
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
    }
    ~TPipeWatch()
    {
        // The flag must be set before the join, or the loop would never end. The join itself is
        // needed because destroying a running std::thread terminates the program.
        stop = true;
        thread.join();
    }
    // Written by the watching thread and read by the test, hence atomic. It stays true once set,
    // even after the reader has gone.
    std::atomic<bool> opened{false};

private:
    std::atomic<bool> stop{false};
    std::thread thread;
};

} // namespace

class TestNetworkPage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir workDir;
    // The page gets a pointer to this, so it is declared before the page and is destroyed after
    // it.
    TConnectionParams params;
    std::unique_ptr<TMbtcpipconWidget> page;

    // Looked up anew at each call, so it follows the current page when another is opened. It must
    // not be called before OpenPage, as there is no page then.
    QComboBox* Combo() { return page->findChild<QComboBox*>(); }

    // Any history file must be in place before this call, because the constructor reads it. The
    // focus goes to the combo, where the key tests send their events.
    void OpenPage()
    {
        page = std::make_unique<TMbtcpipconWidget>(&params, nullptr);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        Combo()->setFocus();
    }

    // Every combo item: the used ones as host:port and enabled, the empty
    // ones empty and without any flag.
    void CompareItems(const TEntries& expected)
    {
        QComboBox* combo = Combo();
        QCOMPARE(combo->count(), 32);
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        QVERIFY(model);
        for (int i = 0; i < 32; ++i) {
            const QPair<QString, QString> e = expected.value(i);
            // Uses the same rule as Texts: both host and port must be there for the entry to
            // count.
            const bool used = !e.first.isEmpty() && !e.second.isEmpty();
            QCOMPARE(combo->itemText(i), used ? e.first + QLatin1Char(':') + e.second : QString());
            // An item without flags can be neither selected nor used. An unused slot must have
            // none, and a used one must have some.
            QCOMPARE(model->item(i)->flags() == Qt::NoItemFlags, !used);
        }
        QCOMPARE(combo->currentIndex(), 0);
    }

private slots:
    void initTestCase()
    {
        InitResources();
        QVERIFY(workDir.isValid());
        // From here on the relative name "ini.xml" means a file in a temporary folder, so no real
        // history is read or overwritten.
        QVERIFY(QDir::setCurrent(workDir.path()));
        // The connection window is opened in one test. An empty port list keeps the serial ports
        // of the machine out of it.
        TSerialPortList::SetSource([] { return QList<TSerialPortDescription>(); });
    }

    // Runs before each test row, so what one row leaves in the file's place cannot affect the
    // next.
    void init()
    {
        QFile::setPermissions(QStringLiteral("ini.xml"), QFile::ReadOwner | QFile::WriteOwner);
        // One test puts a folder in the file's place, which QFile::remove does not delete. The
        // call after it takes care of a plain file, a link or a pipe.
        QDir(QStringLiteral("ini.xml")).removeRecursively();
        QFile::remove(QStringLiteral("ini.xml"));
        for (const QString& name : KeptCopies())
            QFile::remove(name);
        params = TConnectionParams();
    }

    // Runs after a failed row as well. The page is destroyed here, before init assigns to the
    // params it points to.
    void cleanup()
    {
        page.reset();
    }

    // ------------------------------------------------------------ validation

    void validator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("address and port") << "192.168.0.5:502" << true;
        QTest::newRow("no port") << "192.168.0.5" << false;
        QTest::newRow("empty port") << "192.168.0.5:" << false;
        QTest::newRow("highest port") << "1.2.3.4:65535" << true;
        QTest::newRow("port too large") << "1.2.3.4:65536" << false;
        // The validator allows port 0 in typed text, while the history reader skips an entry with
        // that port; see the port rows of loadsFile_data.
        QTest::newRow("port 0") << "0.0.0.0:0" << true;
        QTest::newRow("octet 255") << "255.255.255.255:1" << true;
        QTest::newRow("octet 256") << "256.1.1.1:502" << false;
        QTest::newRow("three octets") << "1.2.3:502" << false;
        QTest::newRow("five octets") << "1.2.3.4.5:502" << false;
        // An octet may be padded to three digits and the port here to four. The next row shows
        // that padding to five is refused, although 5020 is itself a port number in range.
        QTest::newRow("leading zeros") << "010.000.000.001:0502" << true;
        QTest::newRow("five-digit port with leading zero") << "1.2.3.4:05020" << false;
        QTest::newRow("host name") << "plc.local:502" << false;
        QTest::newRow("spaces") << " 1.2.3.4:502" << false;
        QTest::newRow("empty") << "" << false;
    }
    void validator()
    {
        QFETCH(QString, text);
        QFETCH(bool, acceptable);
        OpenPage();
        // The spy is made after the page has opened, so signals sent during construction are not
        // recorded.
        QSignalSpy spy(page.get(), &TMbtcpipconWidget::CanOpenSetEnabled);
        Combo()->lineEdit()->setText(text);
        QCOMPARE(Combo()->lineEdit()->hasAcceptableInput(), acceptable);
        QCOMPARE(page->CanOpen(), acceptable);
        // The check runs the event loop while it waits, so the signal may also arrive some time
        // after the text is set. The last signal is taken, as there may be several.
        QTRY_VERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(0).toBool(), acceptable);
        QCOMPARE(spy.last().at(1).toInt(), 1);
        QCOMPARE(Combo()->styleSheet(), acceptable ? QString() : QStringLiteral("border: 2px solid red;"));
    }

    // ------------------------------------------------------------ typing help

    void typingHelp_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("selectionLength");   // selection from `cursor` on
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("selected");
        QTest::newRow("dot after three digits") << "" << 0 << 0 << "192" << "192." << "";
        // The dots come after 192 and after 168, which have three digits. The single 0 is not a
        // full octet, so nothing follows it.
        QTest::newRow("dots after the first three octets") << "" << 0 << 0 << "1921680" << "192.168.0" << "";
        QTest::newRow("third octet") << "" << 0 << 0 << "192168100" << "192.168.100." << "";
        // Position 12 is the end of the text. Three dots are already there, so the last octet gets
        // none after its third digit.
        QTest::newRow("no dot in the fourth octet") << "192.168.100." << 12 << 0 << "255" << "192.168.100.255" << "";
        QTest::newRow("short octets need the dot typed") << "" << 0 << 0 << "10.0.0.1" << "10.0.0.1" << "";
        // The added port is left selected, so the next digit replaces it. The row below types 8
        // after the colon and ends with port 8, not 5028.
        QTest::newRow("colon adds the default port") << "192.168.0.5" << 11 << 0 << ":" << "192.168.0.5:502" << "502";
        QTest::newRow("port typed over") << "192.168.0.5" << 11 << 0 << ":8" << "192.168.0.5:8" << "";
        // The selection starts at 11 and covers ":99". The typed colon replaces it, and the
        // default port follows just as it does at the end of an address.
        QTest::newRow("colon replaces the selection") << "192.168.0.5:99" << 11 << 3 << ":" << "192.168.0.5:502" << "502";
        // The port reaches three digits here, 502, and must not be given a dot like an octet.
        QTest::newRow("digits in the port") << "10.0.0.1:50" << 11 << 0 << "2" << "10.0.0.1:502" << "";
        // Typing 3 after 12 completes an octet, but the text already goes on with a dot, so no
        // second one is put in.
        QTest::newRow("a dot already follows") << "12.5" << 2 << 0 << "3" << "123.5" << "";
        QTest::newRow("third digit in a middle octet") << "1.22" << 4 << 0 << "5" << "1.225." << "";
        // The selection ".3.4" is typed over, which leaves 1.225. The third digit adds no dot,
        // because the text held three dots before the key, though just one remains afterwards.
        QTest::newRow("three dots before the key") << "1.22.3.4" << 4 << 4 << "5" << "1.225" << "";
    }
    void typingHelp()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(int, selectionLength);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        QFETCH(QString, selected);
        OpenPage();
        QLineEdit* edit = Combo()->lineEdit();
        // setText leaves the cursor at the end, so the wanted selection or position is set after
        // it. Both give up any earlier selection.
        edit->setText(before);
        if (selectionLength > 0)
            edit->setSelection(cursor, selectionLength);
        else
            edit->setCursorPosition(cursor);
        // The keys go to the combo and not to its line edit, one at a time, so each key sees the
        // text the one before it produced.
        QTest::keyClicks(Combo(), keys);
        QCOMPARE(edit->text(), after);
        QCOMPARE(edit->selectedText(), selected);
    }

    void enterConnectsOnlyAcceptableText()
    {
        OpenPage();
        QSignalSpy connectSpy(page.get(), &TMbtcpipconWidget::MakeConnect);
        Combo()->lineEdit()->setText(QStringLiteral("10.0.0.1:502"));
        // Return and the keypad's Enter are different key codes, and both must ask for a
        // connection. That makes two signals for one acceptable text.
        QTest::keyClick(Combo(), Qt::Key_Return);
        QTest::keyClick(Combo(), Qt::Key_Enter);
        QCOMPARE(connectSpy.count(), 2);
        // Consumed: the editable combo does not take the text as a new item.
        QCOMPARE(Combo()->count(), 32);

        Combo()->lineEdit()->setText(QStringLiteral("10.0.0.1"));
        QTest::keyClick(Combo(), Qt::Key_Return);
        // The address without a port is not acceptable, so the count stays at 2 from before.
        QCOMPARE(connectSpy.count(), 2);
        QCOMPARE(Combo()->count(), 32);
    }

    // ------------------------------------------------------------ client

    void clientGetsDecimalAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("plain") << "10.1.1.7:502" << "10.1.1.7" << 502;
        QTest::newRow("leading zeros are decimal") << "010.000.000.010:0502" << "10.0.0.10" << 502;
        // 009 and 008 are not octal numbers, so a parser that takes a leading zero for octal would
        // refuse them or read them wrongly. They must come out as 9 and 8, and the port 08 as 8.
        QTest::newRow("zeros that octal would reject") << "192.168.009.008:08" << "192.168.9.8" << 8;
        QTest::newRow("highest port") << "255.255.255.255:65535" << "255.255.255.255" << 65535;
    }
    void clientGetsDecimalAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        OpenPage();
        Combo()->lineEdit()->setText(text);
        QVERIFY(page->CanOpen());
        // ClientFor returns the base class, so the cast also proves that this page makes a TCP
        // client. The text was checked with CanOpen before the choice is taken.
        auto* client = dynamic_cast<ModbusClientTcpip*>(page->ClientFor(page->Choice()));
        QVERIFY(client);
        QCOMPARE(client->settings.host, host);
        QCOMPARE(int(client->settings.port), port);
        QCOMPARE(client->settings.keepConnection, false);
        QCOMPARE(client->settings.timeoutMs, 10000);
        QCOMPARE(client->AddressAndMode(), uint16_t(503));
        QCOMPARE(params.addressAndMode, uint16_t(503));
        // init has reset the params, so these values can only have come from the page. They must
        // hold the cleaned decimal form, not the typed text.
        QCOMPARE(params.tcp.host, host);
        QCOMPARE(int(params.tcp.port), port);
        // The same client every time.
        QCOMPARE(page->ClientFor(page->Choice()), static_cast<ModbusClientBase*>(client));
    }

    // ------------------------------------------------------------ history file

    void noFileGivesDefaultEntry()
    {
        OpenPage();
        QVERIFY(QFile::exists(QStringLiteral("ini.xml")));
        // Opening the page creates the file but writes nothing into it. The default entry exists
        // only in the combo until a connection leads to a save.
        QCOMPARE(ReadFile(), QByteArray());
        CompareItems({{QStringLiteral("127.0.0.1"), QStringLiteral("502")}});
        QCOMPARE(Combo()->currentText(), QStringLiteral("127.0.0.1:502"));
        QVERIFY(Combo()->isEditable());
        QCOMPARE(Combo()->width(), 220);
    }

    void loadsFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<TEntries>("shown");
        QTest::newRow("full history") << Document(Numbered(32)) << Numbered(32);
        QTest::newRow("escaped value")
            << Document({{QStringLiteral("a&b"), QStringLiteral("1")}}) << TEntries{{QStringLiteral("a&b"), QStringLiteral("1")}};
        // The element is complete before the broken tag begins, so its entries count even though
        // the document as a whole cannot be parsed.
        QTest::newRow("error after the element keeps what was read")
            << QByteArray("<Settings><ConnectionsHistory host0=\"10.0.0.1\" port0=\"502\" host1=\"10.0.0.2\" port1=\"503\"/><Broken")
            << TEntries{{QStringLiteral("10.0.0.1"), QStringLiteral("502")}, {QStringLiteral("10.0.0.2"), QStringLiteral("503")}};
        QTest::newRow("not XML") << QByteArray("host0=10.0.0.1") << TEntries{{QStringLiteral("127.0.0.1"), QStringLiteral("502")}};
        QTest::newRow("empty file") << QByteArray() << TEntries{{QStringLiteral("127.0.0.1"), QStringLiteral("502")}};
        // The stray bracket breaks the document before the element starts. Nothing has been read
        // by then, so the default entry appears.
        QTest::newRow("error before the element")
            << QByteArray("<Settings><<ConnectionsHistory host0=\"10.0.0.1\" port0=\"502\"/></Settings>")
            << TEntries{{QStringLiteral("127.0.0.1"), QStringLiteral("502")}};
        // An entry elsewhere than 0 is used as it is; entry 0 stays empty.
        QTest::newRow("element at any depth")
            << QByteArray("<a><b><ConnectionsHistory host5=\"10.0.0.6\" port5=\"1\"/></b></a>")
            << TEntries{{}, {}, {}, {}, {}, {QStringLiteral("10.0.0.6"), QStringLiteral("1")}};
        QTest::newRow("entry without port counts as empty")
            << QByteArray("<Settings><ConnectionsHistory host0=\"10.0.0.1\" host1=\"10.0.0.2\" port1=\"7\"/></Settings>")
            << TEntries{{}, {QStringLiteral("10.0.0.2"), QStringLiteral("7")}};

        // Texts no address has are skipped; the other entries are read.
        const QString host253 = QString(249, QLatin1Char('h')) + QStringLiteral(".com");
        // 249 letters and the four characters of ".com" make exactly 253, the longest host
        // accepted. The next row puts one more letter in front.
        QTest::newRow("host of 253 characters")
            << Document({{host253, QStringLiteral("502")}}) << TEntries{{host253, QStringLiteral("502")}};
        TEntries longHost = Numbered(3);
        longHost[1].first = QLatin1Char('x') + host253;
        // The skipped entry leaves a gap at index 1, and entry 2 keeps its place instead of moving
        // up.
        QTest::newRow("host of 254 characters skipped")
            << Document(longHost) << TEntries{Numbered(3).at(0), {}, Numbered(3).at(2)};
        TEntries longPort = Numbered(3);
        longPort[0].second = QStringLiteral("655350");
        longPort[2].second = QStringLiteral("65535");
        QTest::newRow("port of six digits skipped")
            << Document(longPort) << TEntries{{}, longPort.at(1), longPort.at(2)};
        TEntries wordPort = Numbered(2);
        wordPort[1].second = QStringLiteral("http");
        QTest::newRow("port that is not a number skipped") << Document(wordPort) << TEntries{wordPort.at(0)};
        // Ports run from 1 to 65535: 0 and anything above are no port,
        // whatever their number of digits; the entries around them stay.
        TEntries ports = Numbered(8);
        ports[0].second = QStringLiteral("0");
        ports[1].second = QStringLiteral("1");
        ports[3].second = QStringLiteral("65535");
        ports[4].second = QStringLiteral("65536");
        ports[6].second = QStringLiteral("99999");
        ports[7].second = QStringLiteral("00000");
        // Entries 0, 4, 6 and 7 hold 0, 65536, 99999 and 00000 and are skipped. The expected list
        // stops at index 5, since a missing entry is compared as an empty one.
        QTest::newRow("ports outside 1 to 65535 skipped")
            << Document(ports) << TEntries{{}, ports.at(1), ports.at(2), ports.at(3), {}, ports.at(5)};
        TEntries hugeHost = Numbered(3);
        hugeHost[1].first = QString(100000, QLatin1Char('h'));
        QTest::newRow("host of 100000 characters skipped")
            << Document(hugeHost) << TEntries{hugeHost.at(0), {}, hugeHost.at(2)};
        // Far beyond any history: only the start of the file is read, and
        // the element it cuts short gives what lies before the cut.
        QTest::newRow("file of 10 MB")
            << FaultAfterTwo("host2=\"" + QByteArray(10 * 1024 * 1024, 'h') + "\" port2=\"502\"") << kBeforeFault;

        // An error inside the element keeps the entries before it.
        QTest::newRow("ampersand in an attribute")
            << FaultAfterTwo("host2=\"a&b\" port2=\"1\" host3=\"10.0.0.4\" port3=\"502\"") << kBeforeFault;
        QTest::newRow("byte that is not UTF-8")
            << FaultAfterTwo("host2=\"10.0.0.\xff\" port2=\"1\" host3=\"10.0.0.4\" port3=\"502\"") << kBeforeFault;
        // XML 1.0 forbids this character even when it is written as a reference, so the parser
        // reports an error here.
        QTest::newRow("reference to a control character")
            << FaultAfterTwo("host2=\"&#x1;\" port2=\"1\" host3=\"10.0.0.4\" port3=\"502\"") << kBeforeFault;
        QTest::newRow("entity bomb") << EntityBomb() << kBeforeFault;
        // Giving an attribute twice makes an XML document ill-formed. The second host0 must not
        // overwrite the first, and the entry after it is not read.
        QTest::newRow("attribute given twice")
            << FaultAfterTwo("host0=\"10.0.0.9\" host3=\"10.0.0.4\" port3=\"502\"") << kBeforeFault;
        QTest::newRow("cut short inside the element")
            << QByteArray("<Settings><ConnectionsHistory host0=\"10.0.0.1\" port0=\"502\" host1=\"10.0.0.2\" port1=\"503\" host2=\"10.0")
            << kBeforeFault;
        // The byte 0xD0 begins a two-byte UTF-8 character, and the file ends before the second
        // byte.
        QTest::newRow("cut short inside a character")
            << QByteArray("<Settings><ConnectionsHistory host0=\"10.0.0.1\" port0=\"502\" host1=\"10.0.0.2\" port1=\"503\" host2=\"\xd0")
            << kBeforeFault;
        // The comment is never closed either. The element's text inside it must not be found by a
        // plain search for the name.
        QTest::newRow("element inside a comment not read")
            << QByteArray("<Settings><!-- <ConnectionsHistory host0=\"10.0.0.1\" port0=\"502\"/>")
            << TEntries{{QStringLiteral("127.0.0.1"), QStringLiteral("502")}};
    }
    void loadsFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(TEntries, shown);
        // The file is written before the page opens, because the history is read during
        // construction.
        WriteFile(file);
        OpenPage();
        CompareItems(shown);
        QCOMPARE(ReadFile(), file);   // reading changes nothing
    }

    // A file that may only be read is read, and so left as it was. Checked
    // as a user the permission bits bind.
    void readOnlyFileIsRead()
    {
        TOwnFolder folder(QStringLiteral("readonly-file"));
        QVERIFY(folder.ok);
        WriteFile(Document(Numbered(3)));
        QVERIFY(unprivileged::HandOver(QStringLiteral("ini.xml")));
        // The permission is taken away after the content is written and the file handed over, as
        // writing needs it.
        QVERIFY(QFile::setPermissions(QStringLiteral("ini.xml"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // The widget is built inside Run, so the file is opened with the rights of that user. The
        // result travels as bytes, so the 32 texts are joined with newlines; empty ones remain as
        // empty lines, and splitting gives 32 texts again.
        const std::optional<QByteArray> shown = unprivileged::Run([this] {
            TMbtcpipconWidget widget(&params, nullptr);
            return Texts(widget.findChild<QComboBox*>()).join(QLatin1Char('\n')).toUtf8();
        });
        QVERIFY(shown);
        QCOMPARE(QString::fromUtf8(*shown).split(QLatin1Char('\n')), Texts(Numbered(3)));
        QCOMPARE(ReadFile(), Document(Numbered(3)));
    }

    // After a connection the history is saved wherever the file may be
    // written: replaced whole where the folder lets a new file be made
    // beside it, written in place where only the file itself is writable.
    // Checked as a user the permission bits bind.
    void savedWherePermitted_data()
    {
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<int>("fileMode");   // 0: no file
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("replaced");   // a new file, not the old one rewritten
        QTest::newRow("writable folder and file") << true << 0644 << true << true;
        QTest::newRow("read-only folder, writable file") << false << 0644 << true << false;
        // The folder would allow a new file to be put over this one, yet the file is marked
        // read-only and must stay as it is.
        QTest::newRow("writable folder, read-only file") << true << 0444 << false << false;
        QTest::newRow("read-only folder and file") << false << 0444 << false << false;
        QTest::newRow("read-only folder, no file") << false << 0 << false << false;
    }
    void savedWherePermitted()
    {
        QFETCH(bool, folderWritable);
        QFETCH(int, fileMode);
        QFETCH(bool, saved);
        QFETCH(bool, replaced);
        TOwnFolder folder(QStringLiteral("permissions"));
        QVERIFY(folder.ok);
        struct stat before {};
        if (fileMode) {
            WriteFile(Document(Numbered(3)));
            QVERIFY(unprivileged::HandOver(QStringLiteral("ini.xml")));
            QCOMPARE(::chmod("ini.xml", mode_t(fileMode)), 0);
            // Taken after the file has been written, so that its inode number can be compared with
            // the one after the save.
            QCOMPARE(::stat("ini.xml", &before), 0);
        }
        // Done last, since creating the file above needs a writable folder. TOwnFolder gives the
        // permission back when it is destroyed.
        if (!folderWritable)
            QCOMPARE(::chmod(".", 0555), 0);

        const std::optional<QByteArray> shown = unprivileged::Run([this] {
            TMbtcpipconWidget widget(&params, nullptr);
            auto* combo = widget.findChild<QComboBox*>();
            combo->lineEdit()->setText(QStringLiteral("10.9.9.9:502"));
            // Stands for a successful connection and triggers the save. The combo must show the
            // new address first in all rows, including those where nothing can be written.
            widget.OnConnectedTo(widget.Choice());
            return combo->itemText(0).toUtf8();
        });
        QVERIFY(shown);
        QCOMPARE(*shown, QByteArray("10.9.9.9:502"));

        const TEntries old = fileMode ? Numbered(3) : TEntries();
        if (!fileMode)
            QVERIFY(!QFile::exists(QStringLiteral("ini.xml")));
        else if (saved)
            QCOMPARE(ReadFile(), Document(TEntries{{QStringLiteral("10.9.9.9"), QStringLiteral("502")}} + old));
        else
            QCOMPARE(ReadFile(), Document(old));
        if (fileMode) {
            struct stat after {};
            QCOMPARE(::stat("ini.xml", &after), 0);
            // Writing in place keeps the inode number. A file made beside the old one while that
            // still exists has another number, so a change shows a replacement.
            QCOMPARE(after.st_ino != before.st_ino, replaced);
        }
        // Nothing left behind.
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 fileMode ? QStringList{QStringLiteral("ini.xml")} : QStringList());
    }

    // A named pipe in place of the file is never opened: opening one waits
    // for a writer that never comes. The page starts with the default entry
    // and saves nothing into the pipe or over it.
    void pipeIsNotOpened()
    {
        QVERIFY(::mkfifo("ini.xml", 0600) == 0);
        // The path is absolute and already encoded for the system call, so the watching thread
        // does not depend on the current directory.
        const QByteArray pipe = QFile::encodeName(QDir::current().absoluteFilePath(QStringLiteral("ini.xml")));
        {
            // The inner block ends the watch and joins its thread before the pipe is examined
            // below.
            TPipeWatch watch(pipe);
            OpenPage();
            CompareItems({{QStringLiteral("127.0.0.1"), QStringLiteral("502")}});
            Combo()->lineEdit()->setText(QStringLiteral("10.9.9.9:502"));
            page->OnConnectedTo(page->Choice());
            QVERIFY2(!watch.opened, "the pipe was opened");
        }
        struct stat info {};
        // lstat looks at the directory entry without opening it or following a link, so the check
        // itself cannot block on the pipe.
        QCOMPARE(::lstat("ini.xml", &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
        QCOMPARE(KeptCopies(), QStringList());
    }

    // Whatever else stands in the file's place is left alone, and the page
    // starts all the same.
    void notAFileLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("link into a missing folder") << "dangling link";
    }
    void notAFileLeftAlone()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(QStringLiteral("ini.xml")));
        else
            QVERIFY(QFile::link(QStringLiteral("missing/ini.xml"), QStringLiteral("ini.xml")));
        OpenPage();
        CompareItems({{QStringLiteral("127.0.0.1"), QStringLiteral("502")}});
        Combo()->lineEdit()->setText(QStringLiteral("10.9.9.9:502"));
        page->OnConnectedTo(page->Choice());
        // The new address is in the combo although it could not be saved, so the failed save does
        // not disturb the running page.
        QCOMPARE(Combo()->itemText(0), QStringLiteral("10.9.9.9:502"));
        // exists() follows the link while isSymLink() looks at the link itself. Together they show
        // that the link is still there and that nothing was created at its target.
        const QFileInfo info(QStringLiteral("ini.xml"));
        if (kind == QLatin1String("folder"))
            QVERIFY(info.isDir());
        else
            QVERIFY(info.isSymLink() && !info.exists());
        QCOMPARE(KeptCopies(), QStringList());
    }

    // A file that was not read whole is copied aside under another name
    // before the first save replaces it; the new history keeps what was
    // read. A file read whole, or empty, is simply replaced.
    void unreadFileKeptAside_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<TEntries>("read");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("ampersand in an attribute")
            << FaultAfterTwo("host2=\"a&b\" port2=\"1\"") << kBeforeFault << true;
        QTest::newRow("byte that is not UTF-8") << FaultAfterTwo("host2=\"\xff\" port2=\"1\"") << kBeforeFault << true;
        QTest::newRow("entity bomb") << EntityBomb() << kBeforeFault << true;
        // Nothing could be read, so the expected list is empty and the default entry takes its
        // place in the test below. The bytes are still worth keeping, so a copy is expected.
        QTest::newRow("not XML") << QByteArray("host0=10.0.0.1") << TEntries() << true;
        // The port of an entry whose host was skipped stays, as read.
        QTest::newRow("host skipped") << FaultAfterTwo("host2=\"" + QByteArray(300, 'h') + "\" port2=\"1\"")
                                      << kBeforeFault + TEntries{{QString(), QStringLiteral("1")}} << true;
        // So does the host of an entry whose port was skipped.
        QTest::newRow("port out of range") << FaultAfterTwo("host2=\"10.0.0.3\" port2=\"65536\"")
                                           << kBeforeFault + TEntries{{QStringLiteral("10.0.0.3"), QString()}} << true;
        QTest::newRow("file of 10 MB")
            << FaultAfterTwo("host2=\"" + QByteArray(10 * 1024 * 1024, 'h') + "\" port2=\"502\"") << kBeforeFault
            << true;
        // Nothing is lost when this file is replaced, so no copy is made. The same holds for the
        // empty file in the next row.
        QTest::newRow("read whole") << Document(kBeforeFault) << kBeforeFault << false;
        QTest::newRow("empty") << QByteArray() << TEntries() << false;
    }
    void unreadFileKeptAside()
    {
        QFETCH(QByteArray, file);
        QFETCH(TEntries, read);
        QFETCH(bool, keptAside);
        WriteFile(file);
        OpenPage();
        const TEntries first{{QStringLiteral("10.9.9.9"), QStringLiteral("502")}};
        // With nothing read, the page begins with the default entry, and that entry is saved
        // behind the new address.
        const TEntries before = read.isEmpty() ? TEntries{{QStringLiteral("127.0.0.1"), QStringLiteral("502")}} : read;
        Combo()->lineEdit()->setText(QStringLiteral("10.9.9.9:502"));
        page->OnConnectedTo(page->Choice());
        QCOMPARE(ReadFile(), Document(first + before));
        QCOMPARE(KeptCopies(), keptAside ? QStringList{QStringLiteral("ini.xml.unreadable")} : QStringList());
        // The whole file is compared, including what lay beyond the part the page read. For the 10
        // MB row a copy of just the start would fail.
        if (keptAside)
            QVERIFY(ReadFile(QStringLiteral("ini.xml.unreadable")) == file);

        // The file now holds what was written: the next save keeps nothing.
        Combo()->lineEdit()->setText(QStringLiteral("10.9.9.8:502"));
        page->OnConnectedTo(page->Choice());
        QCOMPARE(ReadFile(), Document(TEntries{{QStringLiteral("10.9.9.8"), QStringLiteral("502")}} + first + before));
        // The number of copies stays at 1, or at 0 where none was made: the first save has
        // replaced the unreadable content, so the second has nothing to keep.
        QCOMPARE(KeptCopies().size(), keptAside ? 1 : 0);
    }

    // A copy kept earlier is never overwritten: the next takes a free name.
    void earlierCopyStays()
    {
        // Cut short before any entry, so the page has to keep a copy when it saves. The plain name
        // for that copy is taken by the file written next.
        WriteFile(QByteArray("<Settings><Broken"));
        QFile earlier(QStringLiteral("ini.xml.unreadable"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();
        OpenPage();
        Combo()->lineEdit()->setText(QStringLiteral("10.9.9.9:502"));
        page->OnConnectedTo(page->Choice());
        QCOMPARE(ReadFile(), Document({{QStringLiteral("10.9.9.9"), QStringLiteral("502")},
                                       {QStringLiteral("127.0.0.1"), QStringLiteral("502")}}));
        // The second copy gets the suffix .2. The contents are compared afterwards to show which
        // of the two files is the earlier one.
        QCOMPARE(KeptCopies(), (QStringList{QStringLiteral("ini.xml.unreadable"), QStringLiteral("ini.xml.unreadable.2")}));
        QCOMPARE(ReadFile(QStringLiteral("ini.xml.unreadable")), QByteArray("earlier"));
        QCOMPARE(ReadFile(QStringLiteral("ini.xml.unreadable.2")), QByteArray("<Settings><Broken"));
    }

    // After a connection through the connection window the file holds the
    // new document, and nothing of a longer earlier one.
    void savedAfterConnection_data()
    {
        QTest::addColumn<QByteArray>("file");
        // PORT stands for the simulator's port everywhere.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<TEntries>("expected");
        const QString sim = QStringLiteral("127.0.0.1");
        const QString port = QStringLiteral("PORT");
        // The empty array means that no file is written at all. The page then starts with its
        // default entry, which moves to second place.
        QTest::newRow("first connection") << QByteArray() << "127.0.0.1:PORT"
                                          << TEntries{{sim, port}, {sim, QStringLiteral("502")}};
        TEntries five = Numbered(5);
        // The address is planted at index 3 and moves to the front. The others keep their order,
        // and the list stays at five entries.
        five[3] = {sim, port};
        five[1] = {QStringLiteral("a&b"), QStringLiteral("1")};
        QTest::newRow("known address moves to the front")
            << Document(five) << "127.0.0.1:PORT"
            << TEntries{{sim, port}, five.at(0), five.at(1), five.at(2), five.at(4)};
        TEntries dropped = Numbered(31);
        // 31 old entries and the new one make 32. The one dropped is the last of the file,
        // 10.0.3.2.
        dropped.prepend({sim, port});
        QTest::newRow("33rd address drops the oldest") << Document(Numbered(32)) << "127.0.0.1:PORT" << dropped;
        // Both texts mean the same address, but entries are compared as typed, so the padded form
        // is added as a new one.
        QTest::newRow("typed form kept apart")
            << Document({{sim, port}}) << "127.000.000.001:PORT"
            << TEntries{{QStringLiteral("127.000.000.001"), port}, {sim, port}};
        // The trailing comment makes the old file over 4000 bytes longer than the new document. If
        // the save wrote over it without cutting it, the rest would show in the comparison.
        QTest::newRow("longer file cut to the new document")
            << Document(Numbered(32)) + QByteArray("\n<!--") + QByteArray(4000, 'x') + QByteArray("-->")
            << "127.0.0.1:PORT" << dropped;
    }
    void savedAfterConnection()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, typed);
        QFETCH(TEntries, expected);
        TInstrumentSimulator sim;
        QVERIFY(sim.StartTcp());
        TDevInfo info{};
        info.DeviceType = 0x0C02;
        // The record lies at register 0 of the simulated instrument. Its type word names a
        // transmitter, which leads the window to the creator replaced below.
        sim.SetHoldingImage(0, QByteArray(reinterpret_cast<const char*>(&info), int(sizeof(info))));
        const QString port = QString::number(sim.TcpPort());
        // The simulator's port is known only once it runs, so the word PORT is replaced in the
        // expected entries, the typed text and the file alike.
        for (auto& e : expected)
            e.second.replace(QStringLiteral("PORT"), port);
        typed.replace(QStringLiteral("PORT"), port);
        if (!file.isEmpty())
            WriteFile(file.replace("PORT", port.toUtf8()));

        // The placeholder takes the place of the real transmitter view, so no view reads from the
        // simulator after the connection. The old creator is kept and put back at the end.
        const TFamilyViewFactory::TCreator previous = TFamilyViewFactory::SetCreator(
            TFamily::Transmitter, [](ModbusClientBase* c, const char* d, QWidget* p) {
                return TPlaceholderView::Create(TFamily::Transmitter, c, d, p);
            });
        TMessageBoxAnswerer answerer;
        {
            TConSelectWindow window;
            window.show();
            // Brings the network page to the front, so that the window connects with its choice.
            window.findChild<TTab*>()->setCurrentIndex(1);
            auto* combo = window.findChild<TMbtcpipconWidget*>()->findChild<QComboBox*>();
            combo->lineEdit()->setText(typed);
            TButton* connectButton = nullptr;
            for (TButton* b : window.findChildren<TButton*>())
                if (b->text() == QStringLiteral("Подключить"))
                    connectButton = b;
            // The button follows the typed text through a signal, so it may become enabled a
            // little later. A click before that would do nothing.
            QTRY_VERIFY(connectButton->isEnabled());
            QTest::mouseClick(connectButton, Qt::LeftButton);
            // The window hides once the connection is made, and the file is compared only after
            // that.
            QTRY_VERIFY(!window.isVisible());
            QCOMPARE(ReadFile(), Document(expected));
            QCOMPARE(combo->itemText(0), typed);
            QCOMPARE(combo->currentIndex(), 0);
        }
        // The window has been destroyed with the block above, so nothing from this test still
        // needs the replaced creator.
        TFamilyViewFactory::SetCreator(TFamily::Transmitter, previous);
        // No message box may have appeared. An error message during the connection would have been
        // answered silently and shows up only in this count.
        QCOMPARE(answerer.Count(), 0);
    }
};

// Supplies main with the application object the widgets need. The include below brings in the moc
// code of the test class, which is declared in this source file.
QTEST_MAIN(TestNetworkPage)
#include "tst_networkpage.moc"

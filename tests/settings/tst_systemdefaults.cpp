/*
 * Checks how the shipped network defaults and map settings give way to values from an ini file. A
 * table-driven case writes its own small file into a temporary directory, loads it and compares
 * the values in use with the expected ones; the "_data" slots supply the rows that QtTest feeds to
 * the slot of the same name. Where reporting matters, the Qt message handler is swapped for one
 * that collects messages in a shared list, just around the load. That list must be cleared before
 * such a load and the old handler put back before the first check. The last test covers the
 * process-wide instance and the path it reads from.
 */
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include "settings/TDefaultsFile.h"
#include "settings/TSystemDefaults.h"
#include "settings/map/TMapViewSettings.h"

namespace {

// Global because a Qt message handler is a plain function pointer and has no object to keep its
// messages in. It keeps growing until a test clears it.
QStringList capturedMessages;

// Ignores the message type, so a debug line counts as much as a warning: a valid value in
// valuesCheckedPerKey must produce no output of either kind. While it is installed, messages are
// stored and not printed.
void CaptureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedMessages << message;
}

// Spells expected bytes as hex, two digits each, so they do not depend on the encoding of the
// source: "cfe0" gives the two bytes CF and E0.
QByteArray Cp1251Bytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// The value in use for `key` ("group/key") once the file at `iniPath` is
// read; the shipped value for an empty path.
QString ValueInUse(const QString& key, const QString& iniPath)
{
    // Both loaders run whichever key is asked for, so a capture around this call also holds what
    // the other loader reports about the same file.
    const TSystemDefaults defaults = iniPath.isEmpty() ? TSystemDefaults::Shipped() : TSystemDefaults::Load(iniPath);
    const TMapViewSettings::TValues map = TMapViewSettings::Load(iniPath);
    if (key == QLatin1String("Defaults/NtpServer"))
        return defaults.NtpServer();
    if (key == QLatin1String("Defaults/BrokerHost"))
        return defaults.BrokerHost();
    if (key == QLatin1String("Defaults/MqttPassword"))
        return defaults.MqttPassword();
    if (key == QLatin1String("Map/TileHost"))
        return map.tileHost;
    if (key == QLatin1String("Map/UserAgent"))
        return map.userAgent;
    // A marker rather than an empty string, because empty is a genuine result here: the shipped
    // broker host is empty.
    return QStringLiteral("<no such key>");
}

} // namespace

// QtTest runs all slots on one object, so the directory and the file counter are shared by the
// tests and the directory lives until the run ends.
class TestSystemDefaults : public QObject
{
    Q_OBJECT

private slots:
    void shippedValues();
    void missingFileGivesShippedValues();
    void overrides_data();
    void overrides();
    void valuesCheckedPerKey_data();
    void valuesCheckedPerKey();
    void passwordNeverLogged();
    void instanceReadsFileNextToExecutable();

private:
    QString WriteIni(const QByteArray& content);
    QTemporaryDir dir;
    int fileCount = 0;
};

// Writes the content to a new file and returns its path, or a null string if the file cannot be
// opened. The counter goes up with each call (defaults1.ini, defaults2.ini), so a test can hold
// two files at once and no case meets settings left by, or cached for, an earlier one.
QString TestSystemDefaults::WriteIni(const QByteArray& content)
{
    const QString path = dir.filePath(QStringLiteral("defaults%1.ini").arg(++fileCount));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The bytes go in untouched, since several cases depend on broken UTF-8 reaching the file. The
    // QFile destructor flushes and closes it before the caller can load the path.
    file.write(content);
    return path;
}

void TestSystemDefaults::shippedValues()
{
    // The literals are pinned here alone for the byte tables: overrides_data takes its expected
    // values from the constants, so a changed default has to be confirmed in this test.
    const TSystemDefaults shipped = TSystemDefaults::Shipped();
    QCOMPARE(shipped.NtpServer(), QStringLiteral("pool.ntp.org"));
    QCOMPARE(shipped.MqttPassword(), QStringLiteral("kettlemarble"));
    // No cloud broker host is shipped: only "defaults.ini" can name one.
    QVERIFY(shipped.BrokerHost().isEmpty());
    QVERIFY(shipped.BrokerHostBytes().isEmpty());
    // Each must leave room for the NUL of its 32-byte field.
    QVERIFY(shipped.NtpServerBytes().size() <= 31);
    QVERIFY(shipped.BrokerHostBytes().size() <= 31);
    QCOMPARE(shipped.BrokerHost(), QString::fromLatin1(TSystemDefaults::ShippedBrokerHost));
}

void TestSystemDefaults::missingFileGivesShippedValues()
{
    // Checked first, because without the directory the path below would not stand for an absent
    // file inside it.
    QVERIFY(dir.isValid());
    const TSystemDefaults d = TSystemDefaults::Load(dir.filePath(QStringLiteral("absent.ini")));
    const TSystemDefaults shipped = TSystemDefaults::Shipped();
    QCOMPARE(d.NtpServerBytes(), shipped.NtpServerBytes());
    QCOMPARE(d.BrokerHostBytes(), shipped.BrokerHostBytes());
    QCOMPARE(d.MqttPasswordBytes(), shipped.MqttPasswordBytes());
}

void TestSystemDefaults::overrides_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("ntp");
    QTest::addColumn<QByteArray>("broker");
    QTest::addColumn<QByteArray>("password"); // Windows-1251 bytes

    // Expected results for keys a row leaves out or gets wrong. Taken from the constants, so the
    // rows keep their meaning if a default changes.
    const QByteArray shippedNtp = TSystemDefaults::ShippedNtpServer;
    const QByteArray shippedBroker = TSystemDefaults::ShippedBrokerHost;
    const QByteArray shippedPassword = TSystemDefaults::ShippedMqttPassword;
    // A host field has 32 bytes including its NUL, so 31 characters are the longest that fit and
    // 32 are one too many. The password pair below does the same around a 64-byte field.
    const QByteArray host31(31, 'a');
    const QByteArray host32(32, 'a');
    const QByteArray password63(63, 'p');
    const QByteArray password64(64, 'p');

    QTest::newRow("all three") << QByteArray("[Defaults]\nNtpServer=ntp.example.org\nBrokerHost=10.1.2.3\n"
                                             "MqttPassword=s3cret\n")
                               << QByteArray("ntp.example.org") << QByteArray("10.1.2.3") << QByteArray("s3cret");
    QTest::newRow("only the broker") << QByteArray("[Defaults]\nBrokerHost=mqtt.example.org\n") << shippedNtp
                                     << QByteArray("mqtt.example.org") << shippedPassword;
    QTest::newRow("other group ignored") << QByteArray("[Other]\nNtpServer=ntp.example.org\n") << shippedNtp
                                         << shippedBroker << shippedPassword;
    QTest::newRow("31 characters fit") << QByteArray("[Defaults]\nNtpServer=" + host31 + "\nBrokerHost=" + host31 + "\n")
                                       << host31 << host31 << shippedPassword;
    // Too long means rejected as a whole, not cut: the result is the shipped host, not the first
    // 31 letters.
    QTest::newRow("32 characters rejected")
        << QByteArray("[Defaults]\nNtpServer=" + host32 + "\nBrokerHost=" + host32 + "\n") << shippedNtp
        << shippedBroker << shippedPassword;
    QTest::newRow("63-character password fits") << QByteArray("[Defaults]\nMqttPassword=" + password63 + "\n")
                                                << shippedNtp << shippedBroker << password63;
    QTest::newRow("64-character password rejected") << QByteArray("[Defaults]\nMqttPassword=" + password64 + "\n")
                                                    << shippedNtp << shippedBroker << shippedPassword;
    // The six letters take twelve bytes in the UTF-8 file and six in the result, one Windows-1251
    // byte per letter.
    QTest::newRow("cyrillic password stored as Windows-1251")
        << QByteArray("[Defaults]\nMqttPassword=Пароль\n") << shippedNtp << shippedBroker
        << Cp1251Bytes("cfe0f0eeebfc");
    // Here the file is sound UTF-8 (C3 A9 is one letter), but that letter has no Windows-1251
    // byte, so the failure comes at encoding and not at reading.
    QTest::newRow("character without a Windows-1251 byte")
        << QByteArray("[Defaults]\nNtpServer=caf\xc3\xa9.example\nMqttPassword=p\xc3\xa9\n") << shippedNtp
        << shippedBroker << shippedPassword;
    QTest::newRow("empty host rejected") << QByteArray("[Defaults]\nNtpServer=\nBrokerHost=\"\"\n") << shippedNtp
                                         << shippedBroker << shippedPassword;
    QTest::newRow("host with a space rejected") << QByteArray("[Defaults]\nBrokerHost=\"mqtt example\"\n")
                                                << shippedNtp << shippedBroker << shippedPassword;
    // QSettings splits an unquoted value at commas into a string list, so this is two items and
    // not one password. The quotes in the next row keep it a single string.
    QTest::newRow("unquoted comma rejected") << QByteArray("[Defaults]\nMqttPassword=a,b\n") << shippedNtp
                                             << shippedBroker << shippedPassword;
    QTest::newRow("quoted comma accepted") << QByteArray("[Defaults]\nMqttPassword=\"a,b\"\n") << shippedNtp
                                           << shippedBroker << QByteArray("a,b");
    // A value that is empty or does not decode as UTF-8 is ignored, for
    // every key alike; the others are still read.
    QTest::newRow("empty values ignored") << QByteArray("[Defaults]\nNtpServer=\nBrokerHost=\nMqttPassword=\n")
                                          << shippedNtp << shippedBroker << shippedPassword;
    QTest::newRow("empty quoted password ignored") << QByteArray("[Defaults]\nMqttPassword=\"\"\n") << shippedNtp
                                                   << shippedBroker << shippedPassword;
    // D0 opens a two-byte UTF-8 sequence, and the line break that follows cannot complete it.
    QTest::newRow("password only an incomplete sequence") << QByteArray("[Defaults]\nMqttPassword=\xd0\n")
                                                          << shippedNtp << shippedBroker << shippedPassword;
    QTest::newRow("values ending in an incomplete sequence")
        << QByteArray("[Defaults]\nNtpServer=ntp.example\xd0\nBrokerHost=mqtt\xe2\x82\nMqttPassword=p\xd0\n")
        << shippedNtp << shippedBroker << shippedPassword;
    QTest::newRow("incomplete sequence at the end of the file")
        << QByteArray("[Defaults]\nNtpServer=ntp.example.org\nMqttPassword=pass\xd1") << QByteArray("ntp.example.org")
        << shippedBroker << shippedPassword;
    QTest::newRow("quoted value ending in an incomplete sequence")
        << QByteArray("[Defaults]\nMqttPassword=\"pass\xd0\"\nBrokerHost=10.1.2.3\n") << shippedNtp
        << QByteArray("10.1.2.3") << shippedPassword;
    // FF occurs in no UTF-8 sequence, so this value is broken in the middle, not cut short at its
    // end.
    QTest::newRow("stray byte") << QByteArray("[Defaults]\nMqttPassword=pa\xffss\n") << shippedNtp << shippedBroker
                                << shippedPassword;
    // The same key name in another group is broken on purpose: the check must go by group and key
    // together, or "ok" would be refused too.
    QTest::newRow("undecodable value of another group")
        << QByteArray("[Other]\nMqttPassword=\xd0\n[Defaults]\nMqttPassword=ok\n") << shippedNtp << shippedBroker
        << QByteArray("ok");
    QTest::newRow("not an ini file") << QByteArray("\x01\x02garbage\xff\n=\n[[[") << shippedNtp << shippedBroker
                                     << shippedPassword;
}

void TestSystemDefaults::overrides()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, ntp);
    QFETCH(QByteArray, broker);
    QFETCH(QByteArray, password);
    // One load is compared in three fields, so a row that sets one key also shows that the other
    // two were left alone.
    const QString path = WriteIni(ini);
    QVERIFY(!path.isEmpty());
    const TSystemDefaults d = TSystemDefaults::Load(path);
    QCOMPARE(d.NtpServerBytes(), ntp);
    QCOMPARE(d.BrokerHostBytes(), broker);
    QCOMPARE(d.MqttPasswordBytes(), password);
}

// Every key of the file goes by the same rule: an empty value or one that is
// not UTF-8 is ignored with a warning that names the key, and the shipped
// value stays; a sound value is taken without a word.
void TestSystemDefaults::valuesCheckedPerKey_data()
{
    QTest::addColumn<QString>("key");       // group/key
    QTest::addColumn<QByteArray>("value");  // as it lies in the file
    QTest::addColumn<QString>("taken");     // null: the shipped value stays

    // A key together with a value it accepts; the broken variants below are built from that value.
    struct TKey
    {
        const char* key;
        QByteArray valid;
    };
    const TKey keys[] = {
        {"Defaults/NtpServer", "ntp.example.org"},
        {"Defaults/BrokerHost", "mqtt.example.org"},
        {"Defaults/MqttPassword", "s3cret"},
        {"Map/TileHost", "https://tiles.example.org/osm/"},
        {"Map/UserAgent", "PlantConfigurator/3.1 (ops@example.org)"},
    };
    // Seven rows for each of the five keys, 35 in all; the four map-only rows after the loop bring
    // the table to 39.
    for (const TKey& k : keys) {
        const QByteArray name = k.key;
        const QByteArray& valid = k.valid;
        QTest::newRow(name + ": valid") << QString(k.key) << valid << QString::fromUtf8(valid);
        QTest::newRow(name + ": empty") << QString(k.key) << QByteArray() << QString();
        QTest::newRow(name + ": empty, quoted") << QString(k.key) << QByteArray("\"\"") << QString();
        // Puts the bad byte before the last character, so "s3cret" becomes "s3cre", FF, "t" and
        // the value still ends in a sound letter.
        QTest::newRow(name + ": stray byte")
            << QString(k.key) << valid.left(valid.size() - 1) + "\xff" + valid.right(1) << QString();
        // QSettings drops such a sequence without a trace, leaving a value
        // cut short that looks sound.
        QTest::newRow(name + ": ends in an incomplete sequence")
            << QString(k.key) << valid + "\xd0" << QString();
        QTest::newRow(name + ": only an incomplete sequence") << QString(k.key) << QByteArray("\xe2\x82") << QString();
        QTest::newRow(name + ": quoted, ends in an incomplete sequence")
            << QString(k.key) << "\"" + valid + "\xd0\"" << QString();
    }
    // What the map can use at all.
    QTest::newRow("Map/TileHost: not http") << QStringLiteral("Map/TileHost") << QByteArray("ftp://tiles.example.org/")
                                            << QString();
    // The scheme is acceptable but nothing stands between the second and third slash, so the
    // address has no host.
    QTest::newRow("Map/TileHost: no host") << QStringLiteral("Map/TileHost") << QByteArray("https:///14/") << QString();
    QTest::newRow("Map/UserAgent: not ASCII")
        << QStringLiteral("Map/UserAgent") << QStringLiteral("Агент/1.0").toUtf8() << QString();
    // The quotes keep the three blanks, which QSettings would trim from an unquoted value and turn
    // this into the empty case.
    QTest::newRow("Map/UserAgent: blank") << QStringLiteral("Map/UserAgent") << QByteArray("\"   \"") << QString();
}

void TestSystemDefaults::valuesCheckedPerKey()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, taken);
    // "Map/TileHost" splits into the group "Map" and the name "TileHost".
    const QString group = key.section(QLatin1Char('/'), 0, 0);
    const QString name = key.section(QLatin1Char('/'), 1);
    // The key stands between two other lines of its group.
    const QString path = WriteIni("[" + group.toUtf8() + "]\nBefore=1\n" + name.toUtf8() + "=" + value
                                  + "\nAfter=2\n");
    QVERIFY(!path.isEmpty());

    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CaptureMessage);
    const QString inUse = ValueInUse(key, path);
    // Restored before any check, because a failing QCOMPARE returns from the function at once and
    // would leave the capturing handler installed for the following tests.
    qInstallMessageHandler(previous);

    // Runs after the capture has ended, so messages from reading the shipped value are not held
    // against the file.
    const QString expected = taken.isNull() ? ValueInUse(key, QString()) : taken;
    QCOMPARE(inUse, expected);
    if (taken.isNull()) {
        // At least one message must exist, and the loop then requires the key's name in every one
        // of them, so a complaint about the neighbouring lines "Before" or "After" fails the case.
        QVERIFY2(!capturedMessages.isEmpty(), "a value ignored is reported");
        for (const QString& message : std::as_const(capturedMessages))
            QVERIFY2(message.contains(name), qPrintable(message));
    } else {
        QVERIFY2(capturedMessages.isEmpty(), qPrintable(capturedMessages.join(QLatin1Char('\n'))));
    }
}

void TestSystemDefaults::passwordNeverLogged()
{
    // 73 characters, well over the 63 that fit. "Zq7" at the front marks the value, so even a
    // shortened quotation of it in a message would be found.
    const QByteArray tooLong = "Zq7" + QByteArray(70, 'x');
    const QString rejected = WriteIni("[Defaults]\nMqttPassword=" + tooLong + "\n");
    const QString accepted = WriteIni("[Defaults]\nMqttPassword=Zq7-accepted\n");
    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CaptureMessage);
    // Both loads share one capture: neither the refused password nor the accepted one may turn up
    // in it.
    const TSystemDefaults a = TSystemDefaults::Load(rejected);
    const TSystemDefaults b = TSystemDefaults::Load(accepted);
    qInstallMessageHandler(previous);

    QCOMPARE(a.MqttPassword(), QStringLiteral("kettlemarble"));
    QCOMPARE(b.MqttPassword(), QStringLiteral("Zq7-accepted"));
    // The rejection is reported, without the value.
    QVERIFY(!capturedMessages.isEmpty());
    for (const QString& message : qAsConst(capturedMessages)) {
        QVERIFY2(!message.contains(QStringLiteral("Zq7")), qPrintable(message));
        // The shipped password replaces the refused one, so the message must not give away the
        // replacement either.
        QVERIFY2(!message.contains(QStringLiteral("kettlemarble")), qPrintable(message));
    }
}

void TestSystemDefaults::instanceReadsFileNextToExecutable()
{
    QCOMPARE(TDefaultsFile::Path(),
             QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("defaults.ini")));
    // No file is installed beside the test programs: the shipped values serve.
    QVERIFY(!QFile::exists(TDefaultsFile::Path()));
    // Taken only after the file is known to be absent, since a file there could change the values
    // compared below.
    const TSystemDefaults& instance = TSystemDefaults::Instance();
    QCOMPARE(instance.NtpServer(), QStringLiteral("pool.ntp.org"));
    QCOMPARE(instance.MqttPassword(), QStringLiteral("kettlemarble"));
    // Comparing addresses shows that a second call returns the same object and not an equal copy.
    QCOMPARE(&TSystemDefaults::Instance(), &instance);
}

// Nothing here needs a window, but applicationDirPath() does need a QCoreApplication, which this
// macro creates.
QTEST_GUILESS_MAIN(TestSystemDefaults)
#include "tst_systemdefaults.moc"

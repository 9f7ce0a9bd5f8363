#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include "settings/TSystemDefaults.h"

namespace {

QStringList capturedMessages;

void CaptureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedMessages << message;
}

QByteArray Cp1251Bytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

class TestSystemDefaults : public QObject
{
    Q_OBJECT

private slots:
    void shippedValues();
    void missingFileGivesShippedValues();
    void overrides_data();
    void overrides();
    void passwordNeverLogged();
    void instanceReadsFileNextToExecutable();

private:
    QString WriteIni(const QByteArray& content);
    QTemporaryDir dir;
    int fileCount = 0;
};

QString TestSystemDefaults::WriteIni(const QByteArray& content)
{
    const QString path = dir.filePath(QStringLiteral("defaults%1.ini").arg(++fileCount));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

void TestSystemDefaults::shippedValues()
{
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

    const QByteArray shippedNtp = TSystemDefaults::ShippedNtpServer;
    const QByteArray shippedBroker = TSystemDefaults::ShippedBrokerHost;
    const QByteArray shippedPassword = TSystemDefaults::ShippedMqttPassword;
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
    QTest::newRow("32 characters rejected")
        << QByteArray("[Defaults]\nNtpServer=" + host32 + "\nBrokerHost=" + host32 + "\n") << shippedNtp
        << shippedBroker << shippedPassword;
    QTest::newRow("63-character password fits") << QByteArray("[Defaults]\nMqttPassword=" + password63 + "\n")
                                                << shippedNtp << shippedBroker << password63;
    QTest::newRow("64-character password rejected") << QByteArray("[Defaults]\nMqttPassword=" + password64 + "\n")
                                                    << shippedNtp << shippedBroker << shippedPassword;
    QTest::newRow("cyrillic password stored as Windows-1251")
        << QByteArray("[Defaults]\nMqttPassword=Пароль\n") << shippedNtp << shippedBroker
        << Cp1251Bytes("cfe0f0eeebfc");
    QTest::newRow("character without a Windows-1251 byte")
        << QByteArray("[Defaults]\nNtpServer=caf\xc3\xa9.example\nMqttPassword=p\xc3\xa9\n") << shippedNtp
        << shippedBroker << shippedPassword;
    QTest::newRow("empty host rejected") << QByteArray("[Defaults]\nNtpServer=\nBrokerHost=\"\"\n") << shippedNtp
                                         << shippedBroker << shippedPassword;
    QTest::newRow("host with a space rejected") << QByteArray("[Defaults]\nBrokerHost=\"mqtt example\"\n")
                                                << shippedNtp << shippedBroker << shippedPassword;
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
    QTest::newRow("stray byte") << QByteArray("[Defaults]\nMqttPassword=pa\xffss\n") << shippedNtp << shippedBroker
                                << shippedPassword;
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
    const QString path = WriteIni(ini);
    QVERIFY(!path.isEmpty());
    const TSystemDefaults d = TSystemDefaults::Load(path);
    QCOMPARE(d.NtpServerBytes(), ntp);
    QCOMPARE(d.BrokerHostBytes(), broker);
    QCOMPARE(d.MqttPasswordBytes(), password);
}

void TestSystemDefaults::passwordNeverLogged()
{
    const QByteArray tooLong = "Zq7" + QByteArray(70, 'x');
    const QString rejected = WriteIni("[Defaults]\nMqttPassword=" + tooLong + "\n");
    const QString accepted = WriteIni("[Defaults]\nMqttPassword=Zq7-accepted\n");
    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CaptureMessage);
    const TSystemDefaults a = TSystemDefaults::Load(rejected);
    const TSystemDefaults b = TSystemDefaults::Load(accepted);
    qInstallMessageHandler(previous);

    QCOMPARE(a.MqttPassword(), QStringLiteral("kettlemarble"));
    QCOMPARE(b.MqttPassword(), QStringLiteral("Zq7-accepted"));
    // The rejection is reported, without the value.
    QVERIFY(!capturedMessages.isEmpty());
    for (const QString& message : qAsConst(capturedMessages)) {
        QVERIFY2(!message.contains(QStringLiteral("Zq7")), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("kettlemarble")), qPrintable(message));
    }
}

void TestSystemDefaults::instanceReadsFileNextToExecutable()
{
    QCOMPARE(TSystemDefaults::FilePath(),
             QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("defaults.ini")));
    // No file is installed beside the test programs: the shipped values serve.
    QVERIFY(!QFile::exists(TSystemDefaults::FilePath()));
    const TSystemDefaults& instance = TSystemDefaults::Instance();
    QCOMPARE(instance.NtpServer(), QStringLiteral("pool.ntp.org"));
    QCOMPARE(instance.MqttPassword(), QStringLiteral("kettlemarble"));
    QCOMPARE(&TSystemDefaults::Instance(), &instance);
}

QTEST_GUILESS_MAIN(TestSystemDefaults)
#include "tst_systemdefaults.moc"

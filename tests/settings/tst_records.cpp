/*
 * Checks that settings records have the exact byte layout and factory values expected of them.
 * Expected bytes are composed by hand with Image, and the actual bytes come from ImageOf, so a
 * moved field or a changed default makes the two differ. Default values are read from records
 * constructed over garbage memory, while layouts are read from records with known values in their
 * fields. The broker tests also install a temporary defaults text and check which host ends up in
 * the factory record.
 */
#include <QtTest>

#include <cstring>
#include <new>

#include "settings/TDefaultsFile.h"
#include "settings/TSystemDefaults.h"
#include "settings/records/TBrokerSettings.h"
#include "settings/records/TMbrtuSettings.h"
#include "settings/records/TMbtcpipSettings.h"
#include "settings/records/TMqttPublishSettings.h"
#include "settings/records/TMqttTopic.h"
#include "settings/records/TNtpSettings.h"
#include "settings/records/TStoreSettings.h"
#include "settings/records/TViolationChannel.h"
#include "settings/records/TWifiSettings.h"
#include "support/DefaultsInUse.h"
#include "support/MemoryImage.h"

namespace {

// Expected images are written byte by byte here, independently of the
// structures: little-endian numbers and NUL-padded texts at fixed offsets.
class Image
{
public:
    // Starts from zeros, so a byte that no setter touches is also a claim: the record must hold 0
    // there.
    explicit Image(int size) : bytes(size, '\0') {}

    Image& Text(int offset, const QByteArray& text)
    {
        // Replaces as many bytes as it writes, so the image keeps its size as long as the text
        // fits behind the offset.
        bytes.replace(offset, text.size(), text);
        return *this;
    }
    Image& U32(int offset, quint32 v)
    {
        // Lowest byte first: 1883 is 0x075B and becomes 5B 07 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = char((v >> (8 * i)) & 0xFF);
        return *this;
    }
    Image& Byte(int offset, quint8 v)
    {
        bytes[offset] = char(v);
        return *this;
    }
    QByteArray bytes;
};

// Default-constructs a record over memory full of garbage, so a field the
// constructor forgets shows up in the image.
template <typename T>
QByteArray DefaultImageOverGarbage()
{
    // A plain byte array only guarantees alignment 1, so alignas is needed before a T may be
    // constructed in it.
    alignas(T) unsigned char storage[sizeof(T)];
    std::memset(storage, 0xA5, sizeof(storage));
    // Without parentheses after T nothing is zeroed beforehand, so a member left unset keeps its
    // 0xA5 bytes and spoils the image.
    T* record = new (storage) T;
    const QByteArray image = ImageOf(*record);
    // Placement new has no matching delete; the destructor has to be called by hand, after the
    // image is taken.
    record->~T();
    return image;
}

// The broker record's factory image with the host field `host` (32 bytes).
QByteArray BrokerFactoryImage(const QByteArray& host)
{
    // Flags 9 is 0x01 + 0x08. The three texts at 40, 104 and 168 have 64 bytes each, and the
    // object name from 240 to 303 is not written, so it must be zero.
    return Image(304)
        .Byte(0, 9)
        .Text(4, host)
        .U32(36, 1883)
        .Text(40, "client")
        .Text(104, "username")
        .Text(168, "kettlemarble")
        .U32(232, 1)
        .U32(236, 15)
        .bytes;
}

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ntpDefaultImage();
    void brokerDefaultImage();
    void brokerFactoryFor_data();
    void brokerFactoryFor();
    void brokerDefaultFlags();
    void topicDefaultImage();
    void publishSettingsValueInitialised();
    void fieldsLandAtTheirOffsets_data();
    void fieldsLandAtTheirOffsets();
};

// When this check fails, Qt Test skips the remaining test functions instead of comparing images
// against values from a local file.
void TestRecords::initTestCase()
{
    // The default images below are those of the shipped values.
    QVERIFY2(!QFile::exists(TDefaultsFile::Path()),
             qPrintable(TDefaultsFile::Path() + QStringLiteral(" must not exist for this test")));
}

void TestRecords::ntpDefaultImage()
{
    const QByteArray expected = Image(44).Text(0, "pool.ntp.org").U32(32, 7).U32(36, 0).U32(40, 60).bytes;
    QCOMPARE(DefaultImageOverGarbage<TNtpSettings>(), expected);
    // A value-initialised record must give the same bytes as one built over garbage.
    QCOMPARE(ImageOf(TNtpSettings()), expected);
}

void TestRecords::brokerDefaultImage()
{
    // No cloud broker host is shipped: the field stays empty.
    QCOMPARE(DefaultImageOverGarbage<TBrokerSettings>(), BrokerFactoryImage(QByteArray(32, '\0')));
}

void TestRecords::brokerFactoryFor_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("held"); // the host field the instrument holds
    QTest::addColumn<QByteArray>("host"); // the factory host field
    QByteArray held = QByteArray("mqtt.cloud.local") + QByteArray(16, '\0');
    // The name takes 16 bytes and its terminator is byte 16, so byte 20 survives only if the whole
    // 32-byte field is carried over, not just the text.
    held[20] = char(0x7E); // a byte after the terminator
    const QByteArray configured = QByteArray("mqtt.plant.test") + QByteArray(17, '\0');
    QTest::newRow("none configured: the held host stays") << QByteArray() << held << held;
    QTest::newRow("none configured, nothing held") << QByteArray() << QByteArray(32, '\0') << QByteArray(32, '\0');
    // Here byte 20 of the held host must be gone: the configured name replaces the field up to its
    // last padding byte.
    QTest::newRow("configured host wins") << QByteArray("[Defaults]\nBrokerHost=mqtt.plant.test\n") << held
                                          << configured;
    QTest::newRow("empty configured host is none")
        << QByteArray("[Defaults]\nBrokerHost=\"\"\n") << held << held;
}

void TestRecords::brokerFactoryFor()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, host);
    // Has to stay alive until FactoryFor has run, as the row's defaults text is meant to apply to
    // that call.
    TDefaultsInUse defaults(ini);
    QVERIFY(defaults.IsValid());
    // Everything but the host comes from the factory values, never from
    // the record held.
    TBrokerSettings record;
    // Any byte taken from the held record outside its host would appear as 5a in the result.
    std::memset(static_cast<void*>(&record), 0x5A, sizeof record);
    std::memcpy(record.host, held.constData(), sizeof record.host);
    QCOMPARE(ImageOf(TBrokerSettings::FactoryFor(record)).toHex(' '), BrokerFactoryImage(host).toHex(' '));
}

// Ties the flag names to the byte 9 in the factory image: bits 0x01 and 0x08 set, 0x04 clear.
void TestRecords::brokerDefaultFlags()
{
    const TBrokerSettings broker;
    QVERIFY(broker.flags & TBrokerSettings::FLAG_QOS1);
    QVERIFY(!(broker.flags & TBrokerSettings::FLAG_SKIP_ON_ERROR));
    QVERIFY(broker.flags & TBrokerSettings::FLAG_ADDRESS_IN_TOPIC);
    QCOMPARE(int(TBrokerSettings::FLAG_QOS1), 0x01);
    QCOMPARE(int(TBrokerSettings::FLAG_SKIP_ON_ERROR), 0x04);
    QCOMPARE(int(TBrokerSettings::FLAG_ADDRESS_IN_TOPIC), 0x08);
}

void TestRecords::topicDefaultImage()
{
    const QByteArray expected = QByteArray("data/username") + QByteArray(115, '\0');
    // Guards the hand-counted padding: 13 characters and 115 zeros fill the 128-byte topic.
    QCOMPARE(expected.size(), 128);
    QCOMPARE(DefaultImageOverGarbage<TMqttTopic>(), expected);
}

void TestRecords::publishSettingsValueInitialised()
{
    alignas(TMqttPublishSettings) unsigned char storage[sizeof(TMqttPublishSettings)];
    std::memset(storage, 0xA5, sizeof(storage));
    // Unlike DefaultImageOverGarbage, this uses parentheses, which request value-initialisation.
    // The garbage after the 128-byte topic must therefore turn to zero, while the topic keeps its
    // default text.
    TMqttPublishSettings* record = new (storage) TMqttPublishSettings();
    QCOMPARE(ImageOf(*record), Image(260).Text(0, "data/username").bytes);
    record->~TMqttPublishSettings();
}

// Builds both images while the table is filled; the test function only compares them.
void TestRecords::fieldsLandAtTheirOffsets_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expected");

    {
        TWifiSettings r{};
        std::memcpy(r.ssid, "net", 3);
        std::memcpy(r.password, "secret", 6);
        QTest::newRow("wifi") << ImageOf(r) << Image(64).Text(0, "net").Text(32, "secret").bytes;
    }
    {
        TNtpSettings r;
        // Wipes what the constructor set, so only the fields assigned below can be non-zero.
        std::memset(static_cast<void*>(&r), 0, sizeof(r));
        r.server[0] = 'x';
        // Negative hours are stored in two's complement: -3 becomes 0xFFFFFFFD.
        r.utcHours = -3;
        r.utcMinutes = 30;
        r.syncPeriod = 1440;
        QTest::newRow("ntp") << ImageOf(r)
                             << Image(44).Text(0, "x").U32(32, 0xFFFFFFFDu).U32(36, 30).U32(40, 1440).bytes;
    }
    {
        TBrokerSettings r;
        std::memset(static_cast<void*>(&r), 0, sizeof(r));
        r.flags = 0xF2;
        r.host[0] = 'h';
        r.port = 0x12345678;
        r.clientId[0] = 'c';
        r.login[0] = 'l';
        r.password[0] = 'p';
        r.publishPeriod = 1440;
        r.keepAlive = 7200;
        // Touches the last byte of the name, 240 + 63 = 303, which is also the last byte of the
        // record.
        r.objectName[63] = 'o';
        QTest::newRow("broker") << ImageOf(r)
                                << Image(304)
                                       .Byte(0, 0xF2)
                                       .Text(4, "h")
                                       .U32(36, 0x12345678)
                                       .Text(40, "c")
                                       .Text(104, "l")
                                       .Text(168, "p")
                                       .U32(232, 1440)
                                       .U32(236, 7200)
                                       .Text(303, "o")
                                       .bytes;
    }
    {
        TMqttPublishSettings r{};
        r.payload[0] = '{';
        // Byte 128 + 127 = 255 closes the payload, so the zone has to start right behind it at
        // 256.
        r.payload[127] = '}';
        r.zone = 65535;
        QTest::newRow("publish") << ImageOf(r)
                                 << Image(260).Text(0, "data/username").Text(128, "{").Text(255, "}").U32(256, 65535).bytes;
    }
    {
        // The five values differ from one another, so two swapped fields cannot go unnoticed.
        TMbrtuSettings r{247, 7, 2, 3, 300};
        QTest::newRow("rtu") << ImageOf(r)
                             << Image(20).U32(0, 247).U32(4, 7).U32(8, 2).U32(12, 3).U32(16, 300).bytes;
    }
    {
        // 192.168.0.254 keeps its first octet in the lowest byte.
        TMbtcpipSettings r{0xFE00A8C0u, 0x00FFFFFFu, 0x0100000Au, 0x08080808u, 1, 5};
        // The second and third words follow the same rule: 0x0100000A lies in memory as 0a 00 00
        // 01.
        QTest::newRow("tcpip") << ImageOf(r)
                               << Image(24)
                                      .Text(0, QByteArray::fromHex("c0a800fe"))
                                      .Text(4, QByteArray::fromHex("ffffff00"))
                                      .Text(8, QByteArray::fromHex("0a000001"))
                                      .U32(12, 0x08080808u)
                                      .U32(16, 1)
                                      .U32(20, 5)
                                      .bytes;
    }
    {
        TStoreSettings r{};
        std::memcpy(r.deviceName, "dev", 3);
        std::memcpy(r.objectName, "obj", 3);
        r.recordPeriod = 60;
        r.soundAlarm = 1;
        // The reserved words get patterns of their own because they hold the places of the fields
        // behind them: sensor stays at 140 and scdCalibration at 148.
        r.reserved1 = 0xAABBCCDD;
        r.sensor = 2;
        r.reserved2 = 0x11223344;
        r.scdCalibration = 2;
        QTest::newRow("store") << ImageOf(r)
                               << Image(152)
                                      .Text(0, "dev")
                                      .Text(64, "obj")
                                      .U32(128, 60)
                                      .U32(132, 1)
                                      .U32(136, 0xAABBCCDD)
                                      .U32(140, 2)
                                      .U32(144, 0x11223344)
                                      .U32(148, 2)
                                      .bytes;
    }
    {
        // 1.5f is 0x3FC00000, -40.0f is 0xC2200000.
        TViolationChannel r{1.5f, -40.0f, 120, 0};
        // Floats are compared by their bit patterns, so the check is exact and needs no tolerance.
        QTest::newRow("violation") << ImageOf(r)
                                   << Image(16).U32(0, 0x3FC00000u).U32(4, 0xC2200000u).U32(8, 120).U32(12, 0).bytes;
    }
}

void TestRecords::fieldsLandAtTheirOffsets()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expected);
    // Hex text with a space between bytes makes a failed comparison readable, which raw bytes with
    // zeros would not be.
    QCOMPARE(actual.toHex(' '), expected.toHex(' '));
}

QTEST_MAIN(TestRecords)
#include "tst_records.moc"

/*
 * Drives the time and broker groups of the settings tree as a user would and checks the packed
 * records behind them byte by byte. A typical case loads a byte image into a record, adds a group
 * item that points at that record, opens a row's editor, commits with Return and compares the
 * record's image with the expected one, so a write outside the edited field shows as well. The
 * broker group is run in four forms, logger or gateway and plain or cloud, which keep the same row
 * numbers but hide different rows. The last test covers the question asked before a cloud broker
 * is saved without a host.
 */
#include <QtTest/QtTest>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTreeWidget>

#include <climits>
#include <cstring>
#include <memory>

#include "support/MemoryImage.h"
#include "support/MessageBoxAnswerer.h"
#include "support/TreeEditing.h"
#include "settings/TGlobalSettingsDelegate.h"
#include "settings/TSettingsTreewidget.h"
#include "settings/TSystemDefaults.h"
#include "settings/editors/TSpinBox.h"
#include "settings/editors/TTimeOffsetSpinbox.h"
#include "settings/items/CloudBrokerHostCheck.h"
#include "settings/items/TBrokerSettingsItem.h"
#include "settings/items/TNtpSettingsItem.h"
#include "settings/records/TBrokerSettings.h"
#include "settings/records/TMqttPublishSettings.h"
#include "settings/records/TMqttTopic.h"
#include "settings/records/TNtpSettings.h"

namespace {

// The MQTT part of the blocks as the families lay it out: a logger's
// publication record directly followed by its broker record, a gateway's
// bare topic followed by its broker record.
#pragma pack(push, 1)
struct alignas(4) TLoggerMqtt
{
    // Two 128-byte texts and a 4-byte zone, 260 bytes, so the broker record behind it starts at
    // offset 260.
    TMqttPublishSettings publish;
    TBrokerSettings broker;
};
// The gateway has just the 128-byte topic before its broker record. Code that took the topic for a
// full publication record would read and write the broker's bytes as payload and zone.
struct alignas(4) TGatewayMqtt
{
    TMqttTopic topic;
    TBrokerSettings broker;
};
#pragma pack(pop)
// The broker record takes 304 bytes, so the sums are 260 + 304 = 564 and 128 + 304 = 432. Any
// padding would break the fixed offsets used below, and stops the build here instead.
static_assert(sizeof(TLoggerMqtt) == 564 && sizeof(TGatewayMqtt) == 432, "fixture layout");

// Where the broker record starts in each block. Field offsets inside the record are added to
// these, so the port of a logger lies at 260 + 36 = 296.
constexpr int LoggerBrokerOffset = 260;
constexpr int GatewayBrokerOffset = 128;

// Builds the 44 bytes of a time record: a 32-byte name and three 4-byte words. Negative hours go
// in as their two's complement, so -3 becomes the word 0xFFFFFFFD.
QByteArray NtpImage(const QByteArray& server, int32_t hours, int32_t minutes, int32_t period)
{
    return TextField(server, 32) + LeUint32(uint32_t(hours)) + LeUint32(uint32_t(minutes)) + LeUint32(uint32_t(period));
}

// A broker record in editable form. A test changes a few members and calls Image() for the bytes
// to load, and can change them again to get the bytes it expects, with the rest certain to be the
// same.
struct TBrokerFields
{
    // 0x09 sets bit 0 (QoS=1) and bit 3 (address added to the topic) and leaves bit 2 clear (a
    // message in place of the macro), the same choices brokerDefaultFlags finds in a new record.
    uint8_t flags = 0x09;
    // Keeps the host at offset 4. The length is given explicitly because the bytes are NULs, which
    // a plain C string could not carry.
    QByteArray reserved = QByteArray(3, '\0');
    QByteArray host = "mqtt.plant.local";
    uint32_t port = 1883;
    QByteArray clientId = "logger-17";
    QByteArray login = "meter";
    QByteArray password = "s3cr3t-word";
    uint32_t publishPeriod = 10;
    uint32_t keepAlive = 60;
    QByteArray objectName = "\xD1\xEA\xEB\xE0\xE4\x20\xB9\x32"; // "Склад №2"

    QByteArray Image() const
    {
        // The order fixes the offsets the tests rely on: flags 0, host 4, port 36, client id 40,
        // login 104, password 168, publication period 232, keep-alive 236, object name 240, end
        // 304.
        return QByteArray(1, char(flags)) + reserved + TextField(host, 32) + LeUint32(port) + TextField(clientId, 64)
            + TextField(login, 64) + TextField(password, 64) + LeUint32(publishPeriod) + LeUint32(keepAlive)
            + TextField(objectName, 64);
    }
};

// Builds the 260 bytes of a logger's publication record with the payload at 128 and the zone at
// 256. Its first 128 bytes alone serve as a gateway's topic.
QByteArray PublishImage(const QByteArray& topic, const QByteArray& payload, uint32_t zone)
{
    return TextField(topic, 128) + TextField(payload, 128) + LeUint32(zone);
}

// The fixture publication of the logger tests: "данные/цех1", a template,
// zone 12.
QByteArray LoggerPublishImage()
{
    return PublishImage("\xE4\xE0\xED\xED\xFB\xE5\x2F\xF6\xE5\xF5\x31", "{\"t\":%1.1}", 12);
}

// Editors the view has open (the delegate makes them direct children of the
// viewport).
int OpenEditors(QTreeWidget& tree)
{
    // Counts by widget class, as the viewport may hold other children, and looks at direct
    // children only, so the line edit inside a spin box or combo box is not counted a second time.
    int count = 0;
    for (QWidget* child : tree.viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (qobject_cast<QLineEdit*>(child) || qobject_cast<QAbstractSpinBox*>(child) || qobject_cast<QComboBox*>(child))
            ++count;
    return count;
}

// Looks in the first top-level item, so the group under test has to be the first one added. The
// row must exist, as the result is used unchecked.
QTreeWidgetItem* Row(QTreeWidget& tree, int row)
{
    return tree.topLevelItem(0)->child(row);
}

// Every piece of data an item holds in any role of either column.
QStringList AllItemTexts(const QTreeWidgetItem* item)
{
    // Walks roles 0 to Qt::UserRole + 16, which is 273 roles in each of two columns. A value with
    // no string form adds an empty string, so the list has a fixed length of 546.
    QStringList texts;
    for (int column = 0; column < 2; ++column)
        for (int role = 0; role <= Qt::UserRole + 16; ++role)
            texts << item->data(column, role).toString();
    return texts;
}

// Reads the hidden flag of the rows themselves. Whether the parent is expanded or the row is
// scrolled into view makes no difference.
QList<int> VisibleRows(QTreeWidgetItem* node)
{
    QList<int> rows;
    for (int i = 0; i < node->childCount(); ++i)
        if (!node->child(i)->isHidden())
            rows << i;
    return rows;
}

using R = TBrokerSettingsItem;

} // namespace

// The tests share no data: each builds its own records and trees. The group items keep working on
// the records through pointers, so a record is declared before its tree and is destroyed after it.
class TestTimeBrokerGroups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void ntpShowsRecord_data();
    void ntpShowsRecord();
    void ntpDefaultRecord();
    void ntpOffsetCommit_data();
    void ntpOffsetCommit();
    void ntpOffsetTyped();
    void ntpPeriod();
    void ntpServer_data();
    void ntpServer();

    void brokerRowsPerMode_data();
    void brokerRowsPerMode();
    void brokerHostRowWhileEmpty_data();
    void brokerHostRowWhileEmpty();
    void brokerShowsRecord();
    void brokerDefaultFlags();
    void brokerFlagChoice_data();
    void brokerFlagChoice();
    void brokerNumbers_data();
    void brokerNumbers();
    void brokerTexts_data();
    void brokerTexts();
    void brokerPasswordMasked_data();
    void brokerPasswordMasked();
    void brokerGatewayStaysInsideTopic();
    void brokerFullFieldsReadWithinWidth();
    void wrongEditorClassIsRefused();

    void cloudHostQuestion_data();
    void cloudHostQuestion();
};

// QtTest calls this once, by its name, before the first test, so the locale is in place when the
// trees are built.
void TestTimeBrokerGroups::initTestCase()
{
    // Russian writes a decimal comma and groups digits: nothing here may
    // depend on the machine's own locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

// The record keeps the sign in the hours and the minutes as a plain amount: -3 and 30 mean -(3 *
// 60 + 30) = -210 minutes, shown as UTC-03:30, not -02:30.
void TestTimeBrokerGroups::ntpShowsRecord_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("+07:00") << 7 << 0 << "UTC+07:00";
    QTest::newRow("-03:30") << -3 << 30 << "UTC-03:30";
    QTest::newRow("+14:30") << 14 << 30 << "UTC+14:30";
    QTest::newRow("-14:30") << -14 << 30 << "UTC-14:30";
    // Zero hours have no sign, so half an hour west of UTC cannot be told from half an hour east
    // once it is stored.
    QTest::newRow("+00:30 and the lost -00:30") << 0 << 30 << "UTC+00:30";
    QTest::newRow("zero") << 0 << 0 << "UTC+00:00";
    QTest::newRow("-01:00") << -1 << 0 << "UTC-01:00";
    QTest::newRow("odd minutes") << 5 << 45 << "UTC+05:45";
    // The total in minutes is held to the range of an int. The lower limit is 2147483648 minutes,
    // which is 35791394 * 60 + 8, hence ":08"; the upper limit is one minute less and ends in
    // ":07".
    QTest::newRow("extreme words") << INT_MIN << INT_MAX << "UTC-35791394:08";
    QTest::newRow("extreme positive") << INT_MAX << INT_MAX << "UTC+35791394:07";
}

void TestTimeBrokerGroups::ntpShowsRecord()
{
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(QString, shown);

    // The name is given in Windows-1251 bytes, one per letter, and must come out of the row as
    // Cyrillic text.
    const QByteArray image = NtpImage("\xF1\xE5\xF0\xE2\xE5\xF0\x2E\xE2\xF0\xE5\xEC\xFF", hours, minutes, 30);
    TNtpSettings record;
    LoadImage(record, image);
    TTestTree tree;
    tree.Add(new TNtpSettingsItem(&record, &tree));
    tree.Refresh();

    QTreeWidgetItem* node = tree.topLevelItem(0);
    QCOMPARE(node->text(0), QStringLiteral("Настройки синхронизации времени"));
    QVERIFY(node->isExpanded());
    const QStringList labels = {"Имя сервера времени", "Временная зона от UTC", "Период синхронизации, мин"};
    QCOMPARE(node->childCount(), labels.size());
    for (int i = 0; i < labels.size(); ++i) {
        QCOMPARE(node->child(i)->text(0), labels.at(i));
        QVERIFY(node->child(i)->flags() & Qt::ItemIsEditable);
    }
    QCOMPARE(node->child(0)->text(1), QStringLiteral("сервер.время"));
    QCOMPARE(node->child(1)->text(1), shown);
    QCOMPARE(node->child(2)->text(1), QStringLiteral("30"));
    // Showing a record must not write to it, not even to tidy up the extreme values of the table.
    QCOMPARE(ImageOf(record), image);
}

void TestTimeBrokerGroups::ntpDefaultRecord()
{
    TNtpSettings record;
    TTestTree tree;
    tree.Add(new TNtpSettingsItem(&record, &tree));
    tree.Refresh();
    // Compared with the instance and not with a literal, because a new record takes its server
    // from there and a defaults file could change it. The next check makes sure that two empty
    // strings do not pass as a match.
    QCOMPARE(Row(tree, 0)->text(1), TSystemDefaults::Instance().NtpServer());
    QVERIFY(!Row(tree, 0)->text(1).isEmpty());
    QCOMPARE(Row(tree, 1)->text(1), QStringLiteral("UTC+07:00"));
    QCOMPARE(Row(tree, 2)->text(1), QStringLiteral("60"));
}

// The editor works in whole minutes and the record in hours and minutes: 330 is stored as 5 and
// 30, and -210 as -3 and 30.
void TestTimeBrokerGroups::ntpOffsetCommit_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("+07:00") << 420 << 7 << 0 << "UTC+07:00";
    QTest::newRow("+05:30") << 330 << 5 << 30 << "UTC+05:30";
    QTest::newRow("-03:30") << -210 << -3 << 30 << "UTC-03:30";
    QTest::newRow("-01:00") << -60 << -1 << 0 << "UTC-01:00";
    QTest::newRow("+14:30") << 870 << 14 << 30 << "UTC+14:30";
    QTest::newRow("-14:30") << -870 << -14 << 30 << "UTC-14:30";
    QTest::newRow("zero") << 0 << 0 << 0 << "UTC+00:00";
    // The record cannot keep the sign: the row shows what it holds.
    QTest::newRow("-00:30 stored as +00:30") << -30 << 0 << 30 << "UTC+00:30";
    // 900 minutes would be 15:00. The editor stops at 870, so 14 and 30 are stored.
    QTest::newRow("beyond the range") << 900 << 14 << 30 << "UTC+14:30";
}

void TestTimeBrokerGroups::ntpOffsetCommit()
{
    QFETCH(int, value);
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(QString, shown);

    const QByteArray server("pool.example");
    TNtpSettings record;
    // Starts from an offset none of the rows use, so a commit that did nothing would be noticed.
    // The editor must open at 3 * 60 = 180.
    LoadImage(record, NtpImage(server, 3, 0, 120));
    TTestTree tree;
    tree.Add(new TNtpSettingsItem(&record, &tree));
    ShowTree(tree);

    auto* spin = OpenEditor<TTimeOffsetSpinbox>(tree, Row(tree, 1));
    QVERIFY(spin);
    QCOMPARE(spin->value(), 180);
    spin->setValue(value);
    QVERIFY(CommitWithReturn(spin));

    // Server and period are repeated from the starting image: the commit may change just the two
    // offset words.
    const QByteArray expected = NtpImage(server, hours, minutes, 120);
    QCOMPARE(ImageOf(record), expected);
    QCOMPARE(Row(tree, 1)->text(1), shown);

    // Opening and closing the editor again changes nothing.
    spin = OpenEditor<TTimeOffsetSpinbox>(tree, Row(tree, 1));
    QVERIFY(spin);
    // Matters most for the lost sign: the record now holds 0 and 30, and a commit without any
    // change must write exactly these again.
    QVERIFY(CommitWithReturn(spin));
    QCOMPARE(ImageOf(record), expected);
    tree.Refresh();
    QCOMPARE(Row(tree, 1)->text(1), shown);
}

void TestTimeBrokerGroups::ntpOffsetTyped()
{
    TNtpSettings record;
    LoadImage(record, NtpImage("pool.example", 7, 0, 60));
    TTestTree tree;
    tree.Add(new TNtpSettingsItem(&record, &tree));
    ShowTree(tree);

    auto* spin = OpenEditor<TTimeOffsetSpinbox>(tree, Row(tree, 1));
    QVERIFY(spin);
    QLineEdit* line = spin->findChild<QLineEdit*>();
    QVERIFY(line);
    // With the old text selected, the first typed character replaces it.
    line->selectAll();
    TypeText(line, QStringLiteral("UTC-03:30"));
    // The line holds the full text only if the spin box let its unfinished stages through, such as
    // "UTC-" or "UTC-0".
    QCOMPARE(line->text(), QStringLiteral("UTC-03:30"));
    QVERIFY(CommitWithReturn(spin));
    QCOMPARE(ImageOf(record), NtpImage("pool.example", -3, 30, 60));
    QCOMPARE(Row(tree, 1)->text(1), QStringLiteral("UTC-03:30"));
}

void TestTimeBrokerGroups::ntpPeriod()
{
    TNtpSettings record;
    LoadImage(record, NtpImage("pool.example", 7, 0, 60));
    TTestTree tree;
    tree.Add(new TNtpSettingsItem(&record, &tree));
    ShowTree(tree);

    const struct {
        int set;
        int stored;
    } cases[] = {{1440, 1440}, {5, 5}, {4, 5}, {2000, 1440}, {17, 17}};
    for (const auto& c : cases) {
        auto* spin = OpenEditor<TSpinBox>(tree, Row(tree, 2));
        QVERIFY(spin);
        // The offset editor is a spin box too, so finding a spin box is not enough to show that
        // the row got the right one.
        QVERIFY(!qobject_cast<TTimeOffsetSpinbox*>(spin));
        QCOMPARE(spin->minimum(), 5);
        QCOMPARE(spin->maximum(), 1440);
        spin->setValue(c.set);
        QVERIFY(CommitWithReturn(spin));
        QCOMPARE(ImageOf(record), NtpImage("pool.example", 7, 0, c.stored));
        QCOMPARE(Row(tree, 2)->text(1), QString::number(c.stored));
    }
    // The editor opens on the value the row shows.
    auto* spin = OpenEditor<TSpinBox>(tree, Row(tree, 2));
    QVERIFY(spin);
    QCOMPARE(spin->value(), 17);
}

void TestTimeBrokerGroups::ntpServer_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("field");

    // The field has 32 bytes with its NUL, so 31 letters fill it and a 32nd keystroke has to be
    // refused.
    const QString name31 = QString(31, QLatin1Char('n'));
    QTest::newRow("cyrillic") << "сервер.время" << "сервер.время"
                              << TextField("\xF1\xE5\xF0\xE2\xE5\xF0\x2E\xE2\xF0\xE5\xEC\xFF", 32);
    QTest::newRow("31 fit") << name31 << name31 << TextField(QByteArray(31, 'n'), 32);
    QTest::newRow("32nd refused") << name31 + "x" << name31 << TextField(QByteArray(31, 'n'), 32);
    // The letter after "ti" has no Windows-1251 byte. The text ends there: no substitute character
    // is stored, and the letters behind it are dropped as well.
    QTest::newRow("no cp1251 byte") << "ti\u00e9me.org" << "ti" << TextField("ti", 32);
}

void TestTimeBrokerGroups::ntpServer()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QByteArray, field);

    TNtpSettings record;
    // The old name has 31 characters and fills its field, so after a short name such as "ti" any
    // byte left over from it would show in the image. The negative hours must survive the edit as
    // well.
    LoadImage(record, NtpImage("a.rather.long.old.server.name.x", -5, 0, 60));
    TTestTree tree;
    tree.Add(new TNtpSettingsItem(&record, &tree));
    ShowTree(tree);

    auto* edit = OpenEditor<QLineEdit>(tree, Row(tree, 0));
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("a.rather.long.old.server.name.x"));
    // One less than the field's 32 bytes, so the NUL always has room.
    QCOMPARE(edit->maxLength(), 31);
    QVERIFY(!edit->isReadOnly());
    edit->clear();
    TypeText(edit, typed);
    QVERIFY(CommitWithReturn(edit));

    // The expected field is padded to its full 32 bytes, and the three words behind it are those
    // loaded at the start.
    QCOMPARE(ImageOf(record), field + LeUint32(uint32_t(-5)) + LeUint32(0) + LeUint32(60));
    // The row shows the text as the field holds it.
    QCOMPARE(Row(tree, 0)->text(1), shown);
}

// The numbers are row positions in the full list of 14. A gateway form has no payload (12) or zone
// (13); the plain gateway adds the error scenario (9) and the address option (10), which the
// logger forms hide.
void TestTimeBrokerGroups::brokerRowsPerMode_data()
{
    QTest::addColumn<bool>("gateway");
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<int>>("visible");

    QTest::newRow("logger, plain") << false << false << "Настройки подключения Mqtt"
                                   << QList<int>{0, 1, 2, 3, 4, 5, 6, 8, 11, 12};
    QTest::newRow("logger, cloud") << false << true << "Настройки подключения к Dudaruzozid"
                                   << QList<int>{3, 4, 5, 7, 13};
    QTest::newRow("gateway, plain") << true << false << "Настройки подключения Mqtt"
                                    << QList<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11};
    QTest::newRow("gateway, cloud") << true << true << "Настройки подключения к Dudaruzozid" << QList<int>{3, 4, 5, 7};
}

void TestTimeBrokerGroups::brokerRowsPerMode()
{
    QFETCH(bool, gateway);
    QFETCH(bool, cloud);
    QFETCH(QString, title);
    QFETCH(QList<int>, visible);

    TLoggerMqtt logger;
    TGatewayMqtt gatewayBlock;
    // An instrument that names its broker host.
    const QByteArray host = TextField("mqtt.plant.local", 32);
    // The cloud forms also show the host row while the host is empty. A named host keeps that out
    // of this test, and brokerHostRowWhileEmpty covers it.
    std::memcpy(logger.broker.host, host.constData(), 32);
    std::memcpy(gatewayBlock.broker.host, host.constData(), 32);
    TTestTree tree;
    if (gateway)
        tree.Add(new TBrokerSettingsItem(true, cloud, &gatewayBlock.broker, &gatewayBlock.topic, &tree));
    else
        tree.Add(new TBrokerSettingsItem(false, cloud, &logger.broker, &logger.publish, &tree));
    ShowTree(tree);

    QTreeWidgetItem* node = tree.topLevelItem(0);
    QCOMPARE(node->text(0), title);
    // A form hides rows and never leaves them out, so a row number means the same setting in all
    // four forms.
    QCOMPARE(node->childCount(), 14);
    QCOMPARE(VisibleRows(node), visible);

    const QStringList labels = {
        "Адрес брокера Mqtt",
        "Порт для подключения Mqtt",
        "ID для Mqtt-клиента",
        cloud ? "Логин объекта" : "Логин для аутентификации Mqtt",
        cloud ? "Пароль объекта" : "Пароль для аутентификации Mqtt",
        "Период публикации, мин",
        "Время удержания соединения сервером, с",
        "Наименование объекта",
        "Качество предоставления сервиса",
        "Сценарий при ошибке запроса",
        "Добавлять адрес прибора к топику",
        "Тема для публикации",
        "Содержимое для публикации",
        "Номер зоны",
    };
    for (int i = 0; i < labels.size(); ++i)
        QCOMPARE(node->child(i)->text(0), labels.at(i));

    // The hidden rows stay hidden through an error and the next refresh,
    // and no editor opens on them.
    tree.ShowError(QStringLiteral("Ошибка связи"));
    tree.ResetState();
    QCOMPARE(VisibleRows(node), visible);
    // Both blocks are included although the tree uses one of them, so a write to the wrong block
    // is caught too.
    const QByteArray before = ImageOf(logger) + ImageOf(gatewayBlock);
    for (int i = 0; i < node->childCount(); ++i) {
        if (visible.contains(i))
            continue;
        tree.setCurrentItem(node->child(i), 1);
        // Asks the view directly for an editor, which reaches rows a user could not click. A
        // hidden row must still refuse.
        tree.editItem(node->child(i), 1);
        QVERIFY2(OpenEditors(tree) == 0, qPrintable(labels.at(i)));
    }
    QCOMPARE(ImageOf(logger) + ImageOf(gatewayBlock), before);
}

// The plain forms show row 0 in either case; the cloud forms gain it only while the host is empty.
void TestTimeBrokerGroups::brokerHostRowWhileEmpty_data()
{
    QTest::addColumn<bool>("gateway");
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<QList<int>>("visible"); // while the host is empty

    QTest::newRow("logger, plain") << false << false << QList<int>{0, 1, 2, 3, 4, 5, 6, 8, 11, 12};
    QTest::newRow("logger, cloud") << false << true << QList<int>{0, 3, 4, 5, 7, 13};
    QTest::newRow("gateway, plain") << true << false << QList<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11};
    QTest::newRow("gateway, cloud") << true << true << QList<int>{0, 3, 4, 5, 7};
}

// Without a host the instrument reaches no broker: the cloud form shows the
// host row then, so that it can be filled in, and keeps it out of sight
// again once the record names one.
void TestTimeBrokerGroups::brokerHostRowWhileEmpty()
{
    QFETCH(bool, gateway);
    QFETCH(bool, cloud);
    QFETCH(QList<int>, visible);

    TLoggerMqtt logger;
    TGatewayMqtt gatewayBlock;
    // Points into the block of the chosen form, so the rest of the test can treat both kinds
    // alike.
    TBrokerSettings* broker = gateway ? &gatewayBlock.broker : &logger.broker;
    // Empty up to its NUL, whatever follows it.
    std::memset(broker->host, 0, sizeof broker->host);
    // The host now reads as empty although one of its bytes is set. Code that looked for 32 zero
    // bytes would take it for a named host and hide the row.
    broker->host[5] = 'x';
    TTestTree tree;
    if (gateway)
        tree.Add(new TBrokerSettingsItem(true, cloud, broker, &gatewayBlock.topic, &tree));
    else
        tree.Add(new TBrokerSettingsItem(false, cloud, broker, &logger.publish, &tree));
    ShowTree(tree);
    QTreeWidgetItem* node = tree.topLevelItem(0);
    QTreeWidgetItem* hostRow = Row(tree, R::HostRow);
    QCOMPARE(VisibleRows(node), visible);
    QCOMPARE(hostRow->text(1), QString());

    auto* edit = OpenEditor<QLineEdit>(tree, hostRow);
    QVERIFY(edit);
    edit->setText(QStringLiteral("mqtt.site.test"));
    QVERIFY(CommitWithReturn(edit));
    // Compared as spaced hex so that a mismatch prints readable bytes. The padding also shows that
    // nothing of the old content is left behind the new name.
    QCOMPARE(QByteArray(broker->host, 32).toHex(' '), TextField("mqtt.site.test", 32).toHex(' '));
    // What was typed stays in sight until the view is refreshed.
    QCOMPARE(VisibleRows(node), visible);
    QCOMPARE(hostRow->text(1), QStringLiteral("mqtt.site.test"));

    // Works out the rows expected once a host is named: a cloud form loses row 0 and a plain form
    // keeps its list.
    QList<int> named = visible;
    if (cloud)
        named.removeOne(int(R::HostRow));
    tree.Refresh();
    QCOMPARE(VisibleRows(node), named);
    tree.ResetState();
    QCOMPARE(VisibleRows(node), named);

    // A block without a host again (another read, say).
    broker->host[0] = '\0';
    tree.Refresh();
    QCOMPARE(VisibleRows(node), visible);
}

void TestTimeBrokerGroups::brokerShowsRecord()
{
    TBrokerFields fields;
    // The opposite of the factory choices in each of the three flags: bit 0 clear gives QoS=0, bit
    // 2 set gives "Не публиковать" and bit 3 clear gives "Нет".
    fields.flags = 0x04;
    fields.port = 8883;
    TLoggerMqtt block;
    LoadImage(block, LoggerPublishImage() + fields.Image());
    const QByteArray image = ImageOf(block);
    TTestTree tree;
    tree.Add(new TBrokerSettingsItem(false, false, &block.broker, &block.publish, &tree));
    tree.Refresh();

    QTreeWidgetItem* node = tree.topLevelItem(0);
    QVERIFY(node->isExpanded());
    QCOMPARE(Row(tree, R::HostRow)->text(1), QStringLiteral("mqtt.plant.local"));
    // Numbers are read as data and not as text, so the check does not depend on how the row
    // formats them.
    QCOMPARE(Row(tree, R::PortRow)->data(1, Qt::DisplayRole).toInt(), 8883);
    QCOMPARE(Row(tree, R::ClientIdRow)->text(1), QStringLiteral("logger-17"));
    QCOMPARE(Row(tree, R::LoginRow)->text(1), QStringLiteral("meter"));
    QCOMPARE(Row(tree, R::PublishPeriodRow)->data(1, Qt::DisplayRole).toInt(), 10);
    QCOMPARE(Row(tree, R::KeepAliveRow)->data(1, Qt::DisplayRole).toInt(), 60);
    QCOMPARE(Row(tree, R::QosRow)->text(1), QStringLiteral("QoS=0"));
    // This row and the next are hidden in the plain logger form, yet they are filled in from the
    // flags like the visible ones.
    QCOMPARE(Row(tree, R::ErrorScenarioRow)->text(1), QStringLiteral("Не публиковать"));
    QCOMPARE(Row(tree, R::AddressInTopicRow)->text(1), QStringLiteral("Нет"));
    QCOMPARE(Row(tree, R::TopicRow)->text(1), QStringLiteral("данные/цех1"));
    QCOMPARE(Row(tree, R::PayloadRow)->text(1), QStringLiteral("{\"t\":%1.1}"));
    for (int row : VisibleRows(node))
        QVERIFY(Row(tree, row)->flags() & Qt::ItemIsEditable);
    // The image was taken before the tree was built, so this shows that filling the rows left the
    // record alone.
    QCOMPARE(ImageOf(block), image);
}

void TestTimeBrokerGroups::brokerDefaultFlags()
{
    // Factory values: QoS=1, a message in place of the macro, the address
    // appended.
    TGatewayMqtt block;
    TTestTree tree;
    tree.Add(new TBrokerSettingsItem(true, false, &block.broker, &block.topic, &tree));
    tree.Refresh();
    QCOMPARE(Row(tree, R::QosRow)->text(1), QStringLiteral("QoS=1"));
    QCOMPARE(Row(tree, R::ErrorScenarioRow)->text(1), QStringLiteral("Сообщение вместо макроса"));
    QCOMPARE(Row(tree, R::AddressInTopicRow)->text(1), QStringLiteral("Да"));
    QCOMPARE(Row(tree, R::PortRow)->data(1, Qt::DisplayRole).toInt(), 1883);
    QCOMPARE(Row(tree, R::TopicRow)->text(1), QStringLiteral("data/username"));
    // The row must match the default in use, which may be empty: no broker host is shipped.
    QCOMPARE(Row(tree, R::HostRow)->text(1), TSystemDefaults::Instance().BrokerHost());
}

// Each row changes one bit and must keep the other seven. Choosing QoS=0 turns 0x0D (1101) into
// 0x0C (1100), and switching the address on turns 0xF2 into 0xFA with the upper four bits
// unchanged.
void TestTimeBrokerGroups::brokerFlagChoice_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("stored");

    QTest::newRow("0x0D, QoS=0") << 0x0D << int(R::QosRow) << "QoS=0" << 0x0C;
    QTest::newRow("0x09, skip") << 0x09 << int(R::ErrorScenarioRow) << "Не публиковать" << 0x0D;
    QTest::newRow("0x00, QoS=1") << 0x00 << int(R::QosRow) << "QoS=1" << 0x01;
    QTest::newRow("0xF2, address on") << 0xF2 << int(R::AddressInTopicRow) << "Да" << 0xFA;
    QTest::newRow("0xFF, QoS=0") << 0xFF << int(R::QosRow) << "QoS=0" << 0xFE;
    QTest::newRow("0xFF, message") << 0xFF << int(R::ErrorScenarioRow) << "Сообщение вместо макроса" << 0xFB;
    QTest::newRow("0xFF, address off") << 0xFF << int(R::AddressInTopicRow) << "Нет" << 0xF7;
}

void TestTimeBrokerGroups::brokerFlagChoice()
{
    QFETCH(int, flags);
    QFETCH(int, row);
    QFETCH(QString, choice);
    QFETCH(int, stored);

    TBrokerFields fields;
    fields.flags = uint8_t(flags);
    // Non-zero filler next to the flags: a commit that wrote a whole 4-byte word instead of one
    // byte's bit would wipe it.
    fields.reserved = QByteArray("\x11\x22\x33", 3);
    TGatewayMqtt block;
    LoadImage(block, TextField("gw/topic", 128) + fields.Image());
    TTestTree tree;
    tree.Add(new TBrokerSettingsItem(true, false, &block.broker, &block.topic, &tree));
    ShowTree(tree);

    auto* combo = OpenEditor<QComboBox>(tree, Row(tree, row));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    QVERIFY(combo->currentIndex() >= 0);
    QVERIFY(combo->currentText() != choice); // the fixture shows the other item
    combo->setCurrentIndex(combo->findText(choice));
    QVERIFY(CommitWithReturn(combo));

    // The same field set, with only the flags replaced, now describes the expected record.
    fields.flags = uint8_t(stored);
    QCOMPARE(ImageOf(block), TextField("gw/topic", 128) + fields.Image());
    QCOMPARE(Row(tree, row)->text(1), choice);
    // After the commit the row could still be showing what the editor handed over. The refresh
    // makes it read the record again.
    tree.Refresh();
    QCOMPARE(Row(tree, row)->text(1), choice);
}

void TestTimeBrokerGroups::brokerNumbers_data()
{
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("offset"); // of the word in the logger's MQTT image
    QTest::addColumn<uint>("stored");

    // Positions in the logger image: 260 + 36 = 296 for the port, 260 + 232 = 492 for the period
    // and 260 + 236 = 496 for the keep-alive time.
    const int port = LoggerBrokerOffset + 36;
    const int period = LoggerBrokerOffset + 232;
    const int keepAlive = LoggerBrokerOffset + 236;
    QTest::newRow("port") << false << int(R::PortRow) << 100 << 65535 << 8883 << port << 8883u;
    // Values outside the range are held to its nearest end, so 70000 is stored as 65535 and 99 in
    // the next row as 100.
    QTest::newRow("port top") << false << int(R::PortRow) << 100 << 65535 << 70000 << port << 65535u;
    QTest::newRow("port below 100") << false << int(R::PortRow) << 100 << 65535 << 99 << port << 100u;
    QTest::newRow("period") << false << int(R::PublishPeriodRow) << 1 << 1440 << 1440 << period << 1440u;
    QTest::newRow("period zero") << false << int(R::PublishPeriodRow) << 1 << 1440 << 0 << period << 1u;
    QTest::newRow("keep-alive") << false << int(R::KeepAliveRow) << 5 << 7200 << 4 << keepAlive << 5u;
    QTest::newRow("keep-alive top") << false << int(R::KeepAliveRow) << 5 << 7200 << 7200 << keepAlive << 7200u;
    // The zone belongs to the publication record, behind its two 128-byte texts, hence offset 256
    // with no broker offset. Only the cloud form of the logger shows it.
    QTest::newRow("zone") << true << int(R::ZoneRow) << 0 << 65535 << 0 << 256 << 0u;
    // 65536 would become 0 if it were cut to 16 bits; it has to stop at 65535.
    QTest::newRow("zone top") << true << int(R::ZoneRow) << 0 << 65535 << 65536 << 256 << 65535u;
    QTest::newRow("cloud period") << true << int(R::PublishPeriodRow) << 1 << 1440 << 15 << period << 15u;
}

void TestTimeBrokerGroups::brokerNumbers()
{
    QFETCH(bool, cloud);
    QFETCH(int, row);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(int, offset);
    QFETCH(uint, stored);

    TLoggerMqtt block;
    const QByteArray image = LoggerPublishImage() + TBrokerFields().Image();
    LoadImage(block, image);
    TTestTree tree;
    tree.Add(new TBrokerSettingsItem(false, cloud, &block.broker, &block.publish, &tree));
    ShowTree(tree);

    auto* spin = OpenEditor<TSpinBox>(tree, Row(tree, row));
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), minimum);
    QCOMPARE(spin->maximum(), maximum);
    // The editor must open on the word in the image, such as 1883 for the port, before it is given
    // a new value.
    QCOMPARE(uint(spin->value()), ReadLeUint32(image, offset));
    spin->setValue(value);
    QVERIFY(CommitWithReturn(spin));

    QByteArray expected = image;
    // Four bytes are replaced in a copy of the loaded image, so the commit may differ from it in
    // that word alone.
    expected.replace(offset, 4, LeUint32(stored));
    QCOMPARE(ImageOf(block), expected);
    QCOMPARE(Row(tree, row)->data(1, Qt::EditRole).toUInt(), stored);
}

void TestTimeBrokerGroups::brokerTexts_data()
{
    QTest::addColumn<bool>("gateway");
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("offset"); // of the field in the block's MQTT image
    QTest::addColumn<QByteArray>("field");

    // Texts of the broker record are placed from these: the logger's host is at 260 + 4 = 264 and
    // the gateway's object name at 128 + 240 = 368. Topic and payload lie at 0 and 128 of the
    // publication record.
    const int lb = LoggerBrokerOffset;
    const int gb = GatewayBrokerOffset;
    const QString host31 = QString(31, QLatin1Char('h'));
    const QString id63 = QString(63, QLatin1Char('i'));
    const QString topic127 = QString(127, QLatin1Char('t'));
    QTest::newRow("host") << false << false << int(R::HostRow) << "брокер.рф" << "брокер.рф" << lb + 4
                          << TextField("\xE1\xF0\xEE\xEA\xE5\xF0\x2E\xF0\xF4", 32);
    QTest::newRow("host 32nd refused") << false << false << int(R::HostRow) << host31 + "x" << host31 << lb + 4
                                       << TextField(QByteArray(31, 'h'), 32);
    // As with the time server, the text is cut at the first letter without a Windows-1251 byte:
    // "cd" is not stored, although both letters could be.
    QTest::newRow("host no cp1251 byte") << false << false << int(R::HostRow) << "ab\u00e9cd" << "ab" << lb + 4
                                         << TextField("ab", 32);
    QTest::newRow("client id 63") << false << false << int(R::ClientIdRow) << id63 + "x" << id63 << lb + 40
                                  << TextField(QByteArray(63, 'i'), 64);
    QTest::newRow("login") << false << false << int(R::LoginRow) << "логин" << "логин" << lb + 104
                           << TextField("\xEB\xEE\xE3\xE8\xED", 64);
    QTest::newRow("object login") << false << true << int(R::LoginRow) << "Объект-7" << "Объект-7" << lb + 104
                                  << TextField("\xCE\xE1\xFA\xE5\xEA\xF2\x2D\x37", 64);
    QTest::newRow("object name") << false << true << int(R::ObjectNameRow) << "Цех №5 «Север»" << "Цех №5 «Север»"
                                 << lb + 240
                                 << TextField("\xD6\xE5\xF5\x20\xB9\x35\x20\xAB\xD1\xE5\xE2\xE5\xF0\xBB", 64);
    QTest::newRow("topic") << false << false << int(R::TopicRow) << "Склад №2" << "Склад №2" << 0
                           << TextField("\xD1\xEA\xEB\xE0\xE4\x20\xB9\x32", 128);
    QTest::newRow("topic 127") << false << false << int(R::TopicRow) << topic127 + "x" << topic127 << 0
                               << TextField(QByteArray(127, 't'), 128);
    // The percent signs of a payload template must pass through unchanged, as must the angle
    // quotes, which take one byte each in the record.
    QTest::newRow("payload") << false << false << int(R::PayloadRow) << "%z «%1.1»" << "%z «%1.1»" << 128
                             << TextField("%z \xAB%1.1\xBB", 128);
    QTest::newRow("gateway topic") << true << false << int(R::TopicRow) << "данные/цех1" << "данные/цех1" << 0
                                   << TextField("\xE4\xE0\xED\xED\xFB\xE5\x2F\xF6\xE5\xF5\x31", 128);
    QTest::newRow("gateway host") << true << false << int(R::HostRow) << "10.0.0.7" << "10.0.0.7" << gb + 4
                                  << TextField("10.0.0.7", 32);
    QTest::newRow("gateway object name") << true << true << int(R::ObjectNameRow) << "Склад №2" << "Склад №2"
                                         << gb + 240 << TextField("\xD1\xEA\xEB\xE0\xE4\x20\xB9\x32", 64);
}

void TestTimeBrokerGroups::brokerTexts()
{
    QFETCH(bool, gateway);
    QFETCH(bool, cloud);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, offset);
    QFETCH(QByteArray, field);

    TBrokerFields fields;
    // Every old text fills most of its field, so leftovers would show.
    fields.host = QByteArray(30, 'o');
    fields.clientId = QByteArray(60, 'o');
    fields.login = QByteArray(60, 'o');
    fields.objectName = QByteArray(60, 'o');
    const QByteArray publish = PublishImage(QByteArray(120, 'o'), QByteArray(120, 'o'), 3);
    // The first 128 bytes are the topic, which is all a gateway has before its broker record.
    const QByteArray image = gateway ? publish.left(128) + fields.Image() : publish + fields.Image();

    TLoggerMqtt logger;
    TGatewayMqtt gatewayBlock;
    TTestTree tree;
    if (gateway) {
        LoadImage(gatewayBlock, image);
        tree.Add(new TBrokerSettingsItem(true, cloud, &gatewayBlock.broker, &gatewayBlock.topic, &tree));
    } else {
        LoadImage(logger, image);
        tree.Add(new TBrokerSettingsItem(false, cloud, &logger.broker, &logger.publish, &tree));
    }
    ShowTree(tree);

    auto* edit = OpenEditor<QLineEdit>(tree, Row(tree, row));
    QVERIFY(edit);
    QCOMPARE(edit->echoMode(), QLineEdit::Normal);
    // The limit follows from the width of the field less its NUL: 31 for a host, 63 for the other
    // broker texts and 127 for topic and payload.
    QCOMPARE(edit->maxLength(), field.size() - 1);
    QVERIFY(!edit->isReadOnly());
    QVERIFY(edit->alignment() & Qt::AlignLeft);
    // Confirms that the row opened the editor of its own field, told by the length of the old
    // text: 120 for topic and payload, 30 for the host and 60 for the rest.
    QCOMPARE(edit->text().size(), offset == 0 || offset == 128 ? 120 : row == R::HostRow ? 30 : 60);
    edit->clear();
    TypeText(edit, typed);
    QVERIFY(CommitWithReturn(edit));

    QByteArray expected = image;
    // The field is replaced at its full width, zero padding included, so leftovers of the old text
    // fail the comparison.
    expected.replace(offset, field.size(), field);
    QCOMPARE(gateway ? ImageOf(gatewayBlock) : ImageOf(logger), expected);
    QCOMPARE(Row(tree, row)->text(1), shown);
    // Read back, the same letters.
    tree.Refresh();
    QCOMPARE(Row(tree, row)->text(1), shown);
}

void TestTimeBrokerGroups::brokerPasswordMasked_data()
{
    QTest::addColumn<bool>("gateway");
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("field");

    QTest::newRow("logger") << false << false << "пароль" << "пароль" << TextField("\xEF\xE0\xF0\xEE\xEB\xFC", 64);
    QTest::newRow("logger cloud") << false << true << "new-Pass_9" << "new-Pass_9" << TextField("new-Pass_9", 64);
    QTest::newRow("gateway") << true << false << QString(70, QLatin1Char('p')) << QString(63, QLatin1Char('p'))
                             << TextField(QByteArray(63, 'p'), 64);
    QTest::newRow("gateway cloud, cut") << true << true << "pw\u00e9xyz" << "pw" << TextField("pw", 64);
}

void TestTimeBrokerGroups::brokerPasswordMasked()
{
    QFETCH(bool, gateway);
    QFETCH(bool, cloud);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QByteArray, field);

    TBrokerFields fields;
    // The literal is split because a hex escape takes in all hex digits that follow it: in one
    // piece, F2 and the digits 12 would be read as one number.
    fields.password = "\xF1\xE5\xEA\xF0\xE5\xF2" "12"; // "секрет12"
    const QString old = QStringLiteral("секрет12");
    const QByteArray publish = LoggerPublishImage();
    const QByteArray image = gateway ? publish.left(128) + fields.Image() : publish + fields.Image();
    // The password follows the flags, host, port, client id and login: 4 + 32 + 4 + 64 + 64 = 168.
    // That puts it at 428 for a logger and 296 for a gateway.
    const int passwordOffset = (gateway ? GatewayBrokerOffset : LoggerBrokerOffset) + 168;

    TLoggerMqtt logger;
    TGatewayMqtt gatewayBlock;
    TTestTree tree;
    if (gateway) {
        LoadImage(gatewayBlock, image);
        tree.Add(new TBrokerSettingsItem(true, cloud, &gatewayBlock.broker, &gatewayBlock.topic, &tree));
    } else {
        LoadImage(logger, image);
        tree.Add(new TBrokerSettingsItem(false, cloud, &logger.broker, &logger.publish, &tree));
    }
    ShowTree(tree);

    QTreeWidgetItem* row = Row(tree, R::PasswordRow);
    QCOMPARE(row->text(0), cloud ? QStringLiteral("Пароль объекта") : QStringLiteral("Пароль для аутентификации Mqtt"));
    QVERIFY(!row->isHidden());
    const QString mask = row->text(1);
    // The mask gives away the length only: eight equal characters for the eight of the old
    // password, and none of them a letter or digit.
    QCOMPARE(mask.size(), old.size());
    QVERIFY(!mask.at(0).isLetterOrNumber());
    QCOMPARE(mask, QString(mask.size(), mask.at(0)));
    // Searches both columns of every row in a wide span of roles, so a password kept in a tooltip
    // or a user role is found as well. The secret must not be empty, since every string contains
    // the empty one. A failed check leaves just the lambda, but the case is still marked as
    // failed.
    auto verifyNoClearText = [&](const QString& secret) {
        for (int i = 0; i < tree.topLevelItem(0)->childCount(); ++i)
            for (const QString& text : AllItemTexts(Row(tree, i)))
                QVERIFY2(!text.contains(secret), qPrintable(text));
    };
    verifyNoClearText(old);

    auto* edit = OpenEditor<QLineEdit>(tree, row);
    QVERIFY(edit);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QCOMPARE(edit->maxLength(), 63);
    // The editor starts from the record, not from the masked row.
    QCOMPARE(edit->text(), old);
    edit->clear();
    TypeText(edit, typed);
    // Repeated while the editor is open, because the clear text it holds must not reach the row.
    verifyNoClearText(old);
    QVERIFY(CommitWithReturn(edit));

    QByteArray expected = image;
    expected.replace(passwordOffset, 64, field);
    QCOMPARE(gateway ? ImageOf(gatewayBlock) : ImageOf(logger), expected);
    // One mask character per stored character, in every role.
    QCOMPARE(row->text(1), QString(stored.size(), mask.at(0)));
    verifyNoClearText(stored);
    // The refresh fills the row from the record again and must mask the password just as the
    // commit did.
    tree.Refresh();
    QCOMPARE(row->text(1), QString(stored.size(), mask.at(0)));
    verifyNoClearText(stored);

    // Opening again starts from the new password.
    edit = OpenEditor<QLineEdit>(tree, row);
    QVERIFY(edit);
    QCOMPARE(edit->text(), stored);
}

void TestTimeBrokerGroups::brokerGatewayStaysInsideTopic()
{
    // A gateway's topic record alone on the heap (an overrun shows under the
    // address sanitizer), and one followed by bytes that must stay as they are.
    std::unique_ptr<TMqttTopic> lone(new TMqttTopic);
#pragma pack(push, 1)
    // Packed, so the neighbour starts right behind the topic. Its 132 bytes are the 128 of a
    // payload and the 4 of a zone, just the area a full publication record would reach.
    struct TTopicAndNeighbour
    {
        TMqttTopic topic;
        char neighbour[132];
    };
#pragma pack(pop)
    TTopicAndNeighbour guarded;
    QByteArray neighbour(132, '\0');
    // Fills the area with A0 to A6 in turn. None of these is zero, so clearing or padding shows up
    // as clearly as written text.
    for (int i = 0; i < neighbour.size(); ++i)
        neighbour[i] = char(0xA0 + i % 7);
    std::memcpy(guarded.neighbour, neighbour.constData(), 132);

    for (bool cloud : {false, true}) {
        for (TMqttTopic* topic : {lone.get(), &guarded.topic}) {
            // The broker record stands apart here, so it is not what lies behind the topic as it
            // does in a real gateway block.
            TBrokerSettings broker;
            TTestTree tree;
            tree.Add(new TBrokerSettingsItem(true, cloud, &broker, topic, &tree));
            ShowTree(tree);
            QVERIFY(Row(tree, R::PayloadRow)->isHidden());
            QVERIFY(Row(tree, R::ZoneRow)->isHidden());
            QVERIFY(Row(tree, R::PayloadRow)->text(1).isEmpty());
            QVERIFY(Row(tree, R::ZoneRow)->text(1).isEmpty());
            // The cloud form hides the topic row, so the edit is made in the plain form alone.
            if (!cloud) {
                auto* edit = OpenEditor<QLineEdit>(tree, Row(tree, R::TopicRow));
                QVERIFY(edit);
                // Holds because the plain form runs first and edits each of the two topics once.
                // With another pass over the same topic, the text would be "gw/7".
                QCOMPARE(edit->text(), QStringLiteral("data/username"));
                edit->setText(QStringLiteral("gw/7"));
                QVERIFY(CommitWithReturn(edit));
                QCOMPARE(ImageOf(*topic), TextField("gw/7", 128));
            }
            // Even asked directly, the group leaves what lies behind the topic.
            auto* group = qobject_cast<TBrokerSettingsItem*>(tree.findChild<TSettingsItemsGroup*>());
            QVERIFY(group);
            // A null editor is the right answer for the two rows that a gateway has no memory for.
            QVERIFY(!group->CreateEditor(&tree, tree.indexFromItem(Row(tree, R::PayloadRow), 1)));
            QVERIFY(!group->CreateEditor(&tree, tree.indexFromItem(Row(tree, R::ZoneRow), 1)));
            // A line edit and a plain spin box are the kinds of editor these rows take in a
            // logger, with values in range. If nothing is written, it is because of the gateway
            // form and not because of an unsuitable editor.
            QLineEdit text;
            text.setText(QStringLiteral("xx"));
            group->SetModelData(&text, tree.model(), tree.indexFromItem(Row(tree, R::PayloadRow), 1));
            TSpinBox number;
            number.setRange(0, 65535);
            number.setValue(77);
            group->SetModelData(&number, tree.model(), tree.indexFromItem(Row(tree, R::ZoneRow), 1));
            tree.Refresh();
            // Checked after the refresh, so the commit calls and the display are both covered.
            QCOMPARE(QByteArray(guarded.neighbour, 132), neighbour);
        }
    }
}

void TestTimeBrokerGroups::brokerFullFieldsReadWithinWidth()
{
    // Texts that fill their fields without a terminator must not run on into
    // the fields behind them.
    TBrokerFields fields;
    // All 32 bytes are letters, with no NUL before the port. Reading must stop at the width of the
    // field.
    fields.host = QByteArray(32, 'H');
    fields.objectName = QByteArray(64, 'N');
    fields.login = QByteArray(64, 'L');
    fields.password = QByteArray(64, 'P');
    TLoggerMqtt block;
    LoadImage(block, PublishImage(QByteArray(128, 'T'), QByteArray(128, 'Y'), 1) + fields.Image());
    TTestTree tree;
    tree.Add(new TBrokerSettingsItem(false, false, &block.broker, &block.publish, &tree));
    tree.Refresh();
    QCOMPARE(Row(tree, R::HostRow)->text(1), QString(32, QLatin1Char('H')));
    QCOMPARE(Row(tree, R::LoginRow)->text(1), QString(64, QLatin1Char('L')));
    // The password row is masked, so its length is all there is to compare: 64 characters, and
    // none from the period word that follows.
    QCOMPARE(Row(tree, R::PasswordRow)->text(1).size(), 64);
    QCOMPARE(Row(tree, R::TopicRow)->text(1), QString(128, QLatin1Char('T')));
    QCOMPARE(Row(tree, R::PayloadRow)->text(1), QString(128, QLatin1Char('Y')));

    TNtpSettings ntp;
    // The name is built without the padding helper so that it has no NUL. The hours word follows
    // directly and must not show in the text.
    LoadImage(ntp, QByteArray(32, 'S') + LeUint32(7) + LeUint32(0) + LeUint32(60));
    TTestTree ntpTree;
    ntpTree.Add(new TNtpSettingsItem(&ntp, &ntpTree));
    ntpTree.Refresh();
    QCOMPARE(Row(ntpTree, 0)->text(1), QString(32, QLatin1Char('S')));
}

void TestTimeBrokerGroups::wrongEditorClassIsRefused()
{
    TNtpSettings ntp;
    TLoggerMqtt logger;
    TTestTree tree;
    // The order matters below: groups[0] is the time group, which is also the first top-level item
    // of the tree.
    const QList<TSettingsItemsGroup*> groups = {
        tree.Add(new TNtpSettingsItem(&ntp, &tree)),
        tree.Add(new TBrokerSettingsItem(false, false, &logger.broker, &logger.publish, &tree)),
    };
    tree.Refresh();
    const QByteArray before = ImageOf(ntp) + ImageOf(logger);

    VerifyForeignEditorRefused(tree, groups);
    TTimeOffsetSpinbox offset; // a spin box, but not the period's editor
    const QModelIndex period = tree.indexFromItem(tree.topLevelItem(0)->child(TNtpSettingsItem::SyncPeriodRow), 1);
    // SetModelData must report the refusal by returning false and not merely skip the write; the
    // images compared next show that nothing was stored.
    QVERIFY(!groups[0]->SetModelData(&offset, tree.model(), period));
    QCOMPARE(ImageOf(ntp) + ImageOf(logger), before);
}

// Lets a test table keep the button in a column and QFETCH read it back. It has to stand at global
// scope and before its first use.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

void TestTimeBrokerGroups::cloudHostQuestion_data()
{
    QTest::addColumn<QByteArray>("host");  // of the record to be saved
    QTest::addColumn<bool>("known");       // whether the instrument's record is known
    QTest::addColumn<QByteArray>("held");  // the instrument's host, when known
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("saves");

    const QByteArray named("mqtt.site.test");
    const QByteArray none;
    // Rows that expect no question carry No as the answer: if a box did appear, the save would be
    // refused as well and the case would fail in two places.
    const auto no = QMessageBox::No;
    const auto yes = QMessageBox::Yes;
    QTest::newRow("host, nothing known") << named << false << none << no << false << true;
    QTest::newRow("host, instrument holds none") << named << true << none << no << false << true;
    QTest::newRow("no host, nothing known, No") << none << false << none << no << true << false;
    QTest::newRow("no host, nothing known, Yes") << none << false << none << yes << true << true;
    // Nothing is lost here, as the instrument is known to have no host already. An unknown
    // instrument, two rows up, is asked about because it might have one.
    QTest::newRow("no host, instrument holds none") << none << true << none << no << false << true;
    QTest::newRow("no host, instrument holds one, No") << none << true << named << no << true << false;
    QTest::newRow("no host, instrument holds one, Yes") << none << true << named << yes << true << true;
    // Empty is empty up to the NUL, whatever follows it.
    QTest::newRow("no host, instrument holds none, bytes after the NUL")
        << QByteArray("\0junk", 5) << true << QByteArray("\0more", 5) << no << false << true;
}

// The engineer is asked only where the save would cut a link the instrument
// may have: the record goes without a host and the instrument is not known
// to be without one already.
void TestTimeBrokerGroups::cloudHostQuestion()
{
    QFETCH(QByteArray, host);
    QFETCH(bool, known);
    QFETCH(QByteArray, held);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, asked);
    QFETCH(bool, saves);

    TBrokerSettings broker;
    TBrokerSettings instrument;
    // Overwrites the whole field, so the host a new record starts with plays no part.
    std::memcpy(broker.host, TextField(host, 32).constData(), 32);
    std::memcpy(instrument.host, TextField(held, 32).constData(), 32);
    QWidget page;
    TMessageBoxAnswerer answerer(QMessageBox::Ok);
    answerer.Answer(answer);

    // A null pointer means that nothing is known about the instrument, which is different from a
    // known record with an empty host.
    QCOMPARE(MaySaveCloudBroker(broker, known ? &instrument : nullptr, &page), saves);
    QCOMPARE(answerer.Count(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(answerer.Seen().first().text, QStringLiteral("Адрес брокера Mqtt не задан"));
        // With No as the default, pressing Enter without reading does not save the record without
        // its host.
        QCOMPARE(answerer.Seen().first().defaultButton, QMessageBox::No);
        QVERIFY(answerer.Seen().first().parent == &page);
    }
}

// Unlike the defaults test, this one opens trees, editors and message boxes, so it needs the full
// QApplication this macro creates.
QTEST_MAIN(TestTimeBrokerGroups)
#include "tst_timebrokergroups.moc"

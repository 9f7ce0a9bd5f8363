/*
 * Checks how a packed status word, a Wi-Fi error word and 40 bytes of text turn into a nested
 * group of modem rows. TFields packs the word, LinkImage builds the 56-byte image around it, and
 * TRig copies that image into the state the group points at. After a refresh, tests compare the
 * visible rows as a flat list of "label=value" strings, or look up single rows by label, hidden
 * ones included. The group has an LTE and a Wi-Fi variant that share the layout but read the texts
 * and error codes differently. Images must be loaded before Refresh(), since the rows change only
 * then.
 */
#include <QtTest/QtTest>

#include <QIcon>
#include <QTreeWidget>

#include <cstring>
#include <memory>

#include "app/Resources.h"
#include "settings/TSettingsTreewidget.h"
#include "settings/items/TModemstateItems.h"
#include "settings/items/TQivLinkState.h"
#include "support/MemoryImage.h"
#include "support/TreeEditing.h"

namespace {

// The status word from its fields.
struct TFields
{
    uint32_t m = 0; // modem start-up
    uint32_t c = 0; // modem error code
    uint32_t l = 0; // link
    uint32_t q = 0; // MQTT start-up
    uint32_t p = 0; // MQTT publication
    uint32_t e = 0; // MQTT error code
    uint32_t n = 0; // NTP
    uint32_t i = 0; // ICMP
    uint32_t top = 0; // bits 28-31, never read

    // The fields fill all 32 bits: m takes bits 0-1, c 2-10, l 11-12, q 13-14, p 15-16, e 17-23, n
    // 24-25 and i 26-27. Nothing is masked, so a value too large for its field spills into the
    // next one; c may be at most 511 and e at most 127. For example, m = 1 and c = 12 give 1 | 48
    // = 49.
    uint32_t Word() const
    {
        return m | (c << 2) | (l << 11) | (q << 13) | (p << 15) | (e << 17) | (n << 24) | (i << 26) | (top << 28);
    }
};

// The 56-byte image as a poll lands it: the word before the status, the
// status word, the Wi-Fi error word, a word not read, then 40 text bytes.
QByteArray LinkImage(uint32_t status, uint32_t wifiError, const QByteArray& texts)
{
    // The two words that are not read carry a pattern instead of zero, so a status or error taken
    // from the wrong offset decodes to visibly wrong rows.
    QByteArray image = LeUint32(0xA5A5A5A5u) + LeUint32(status) + LeUint32(wifiError) + LeUint32(0xA5A5A5A5u);
    QByteArray field = texts.left(40);
    // Shorter texts are padded with zeros and longer ones were cut above, so the field has 40
    // bytes and the image 16 + 40 = 56.
    field.append(40 - field.size(), '\0');
    return image + field;
}

// Splits the 40 text bytes the LTE way: 16 for the IMEI, then 24 for the ICCID. A value that fills
// its field exactly gets no terminating zero.
QByteArray LteTexts(const QByteArray& imei, const QByteArray& iccid)
{
    QByteArray texts = imei.left(16);
    texts.append(16 - texts.size(), '\0');
    QByteArray second = iccid.left(24);
    second.append(24 - second.size(), '\0');
    return texts + second;
}

// Each row the user sees, at any depth, as "label=value", in tree order.
void CollectVisible(QTreeWidgetItem* item, QStringList& out)
{
    for (int k = 0; k < item->childCount(); ++k) {
        QTreeWidgetItem* row = item->child(k);
        // Skipping a hidden row also skips its children, even if they are not marked hidden
        // themselves, just as the widget displays them.
        if (row->isHidden())
            continue;
        out.append(row->text(0) + QLatin1Char('=') + row->text(1));
        CollectVisible(row, out);
    }
}

// Searches depth first and does not look at visibility, so tests can examine hidden rows. It
// returns null when no label matches, while the callers use the result directly, so they must ask
// for labels that exist.
QTreeWidgetItem* FindRow(QTreeWidgetItem* item, const QString& label)
{
    for (int k = 0; k < item->childCount(); ++k) {
        QTreeWidgetItem* row = item->child(k);
        if (row->text(0) == label)
            return row;
        if (QTreeWidgetItem* inner = FindRow(row, label))
            return inner;
    }
    return nullptr;
}

// QIcon has no equality operator, so icons are compared as rendered 16x16 images.
QImage IconImage(const QVariant& decoration)
{
    return decoration.value<QIcon>().pixmap(16, 16).toImage();
}

// One group on a heap image of exactly 56 bytes, so a read past the text
// fields would leave the allocation.
struct TRig
{
    // The group keeps pointers into this object. It is declared before the tree so that it is
    // destroyed after it.
    std::unique_ptr<TQivLinkState> state = std::make_unique<TQivLinkState>();
    TMonitorTree tree;
    TModemstateItems* group;
    QTreeWidgetItem* node;

    explicit TRig(bool lte)
    {
        // Starts from an all-zero image, so a test that never calls Load() still has defined
        // contents.
        std::memset(state.get(), 0, sizeof(TQivLinkState));
        group = tree.Add(new TModemstateItems(lte ? 1 : 0, &state->status, state->texts, &tree));
        node = tree.topLevelItem(0);
    }

    // Copies over the existing object instead of replacing it, because the group's pointers must
    // stay valid. On a size mismatch QCOMPARE records the failure and leaves before the copy, but
    // it returns only from Load(), so the calling test continues.
    void Load(const QByteArray& image)
    {
        QCOMPARE(image.size(), int(sizeof(TQivLinkState)));
        std::memcpy(state.get(), image.constData(), sizeof(TQivLinkState));
    }

    QStringList Visible() const
    {
        QStringList rows;
        CollectVisible(node, rows);
        return rows;
    }
};

const QString kImei = QStringLiteral("Идентификационный номер мобильного оборудования (Imei)");
const QString kIccid = QStringLiteral("Идентификационный номер SIM (Iccid)");
const QString kMac = QStringLiteral("Сетевой адрес устройства (Mac)");
const QString kModem = QStringLiteral("Состояние инициализации модема");
const QString kModemError = QStringLiteral("Код ошибки инициализации модема");
const QString kMqtt = QStringLiteral("Клиент Mqtt");
const QString kMqttInit = QStringLiteral("Состояние инициализации Mqtt");
const QString kMqttPublish = QStringLiteral("Результат публикации Mqtt");
const QString kMqttError = QStringLiteral("Код ошибки Mqtt");
const QString kNtp = QStringLiteral("Состояние запроса Ntp");
const QString kIcmp = QStringLiteral("Состояние запроса Icmp");

QString Row(const QString& label, const QString& value)
{
    return label + QLatin1Char('=') + value;
}

// The rows a started modem shows when every later stage succeeded.
QStringList StartedRows(const QString& init = QStringLiteral("Успешно"),
                        const QString& publish = QStringLiteral("Успешно"), const QString& mqttError = QString())
{
    QStringList rows{Row(kModem, QStringLiteral("Успешно")), Row(kMqtt, QString()), Row(kMqttInit, init),
                     Row(kMqttPublish, publish)};
    // The error row is added when the argument is not null; the default QString() is null and
    // means that no such row is expected. This gives six rows without a code and seven with one.
    if (!mqttError.isNull())
        rows.append(Row(kMqttError, mqttError));
    rows += QStringList{Row(kNtp, QStringLiteral("Успешно")), Row(kIcmp, QStringLiteral("Успешно"))};
    return rows;
}

} // namespace

// QtTest pairs each test slot with the slot of the same name ending in _data and runs the test
// once per row defined there.
class TstModemGroup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void rowsBeforeFirstRefresh_data();
    void rowsBeforeFirstRefresh();

    void decodesStatus_data();
    void decodesStatus();

    void modemErrorText_data();
    void modemErrorText();

    void identifiersStayInTheirFields_data();
    void identifiersStayInTheirFields();

    void otherVariantRowsStayHidden_data();
    void otherVariantRowsStayHidden();

    void refreshRecomputesRows();
    void readOnlyAndStyled();
};

void TstModemGroup::initTestCase()
{
    // decodesStatus loads its expected icons from resource paths, so this runs once before the
    // first test.
    InitResources();
}

void TstModemGroup::rowsBeforeFirstRefresh_data()
{
    QTest::addColumn<bool>("lte");
    QTest::newRow("lte") << true;
    QTest::newRow("wifi") << false;
}

void TstModemGroup::rowsBeforeFirstRefresh()
{
    QFETCH(bool, lte);
    TRig rig(lte);
    QCOMPARE(rig.tree.topLevelItemCount(), 1);
    QCOMPARE(rig.node->text(0), QStringLiteral("Состояние модема"));
    QCOMPARE(rig.node->text(1), QString());

    // Rows and their nesting, in creation order.
    QStringList top;
    for (int k = 0; k < rig.node->childCount(); ++k)
        top.append(rig.node->child(k)->text(0));
    // Both variants create the same seven rows; the variant only decides which identifiers may be
    // shown. Later checks rely on this order when they take the modem row at index 3 and the MQTT
    // row at index 4.
    QCOMPARE(top, (QStringList{kImei, kIccid, kMac, kModem, kMqtt, kNtp, kIcmp}));
    QTreeWidgetItem* modem = rig.node->child(3);
    QCOMPARE(modem->childCount(), 1);
    QCOMPARE(modem->child(0)->text(0), kModemError);
    QTreeWidgetItem* mqtt = rig.node->child(4);
    QCOMPARE(mqtt->childCount(), 3);
    QCOMPARE(mqtt->child(0)->text(0), kMqttInit);
    QCOMPARE(mqtt->child(1)->text(0), kMqttPublish);
    QCOMPARE(mqtt->child(2)->text(0), kMqttError);

    // Disabled and empty; the identifiers hidden until reported.
    for (int k = 0; k < rig.node->childCount(); ++k) {
        QCOMPARE(rig.node->child(k)->flags(), Qt::ItemFlags(Qt::NoItemFlags));
        QCOMPARE(rig.node->child(k)->text(1), QString());
    }
    QVERIFY(rig.node->child(0)->isHidden());
    QVERIFY(rig.node->child(1)->isHidden());
    QVERIFY(rig.node->child(2)->isHidden());
}

// The two-bit stage fields share one code: 0 is success, 1 a failure, 2 not applicable and 3 a
// timeout. A stage with 2 loses its row. The link field is different: 0 is no link, 1 searching, 2
// online and 3 a connection error, and only 2 goes with the online icon.
void TstModemGroup::decodesStatus_data()
{
    QTest::addColumn<bool>("lte");
    QTest::addColumn<uint32_t>("status");
    QTest::addColumn<uint32_t>("wifiError");
    QTest::addColumn<QByteArray>("texts");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QStringList>("visible");

    const QString ok = QStringLiteral("Успешно");

    // Zero means success for the stages but no link for the link field, so an empty image shows
    // all stages as succeeded while the group is offline. The empty identifiers stay hidden.
    QTest::newRow("lte, all zero, no texts")
        << true << uint32_t(0) << uint32_t(0) << QByteArray() << QStringLiteral("нет связи") << false
        << StartedRows();

    TFields online;
    online.l = 2;
    // 511 and 127 are the largest values of their fields and here stand for "no code". The packed
    // word is 0x0AFE17FC.
    online.c = 511;
    online.e = 127;
    online.n = 2;
    online.i = 2;
    QTest::newRow("wifi online, ntp and icmp not applicable")
        << false << online.Word() << uint32_t(0) << QByteArray("A4:CF:12:34:56:78") << QStringLiteral("на связи")
        << true
        << QStringList{Row(kMac, QStringLiteral("A4:CF:12:34:56:78")), Row(kModem, ok), Row(kMqtt, QString()),
                       Row(kMqttInit, ok), Row(kMqttPublish, ok)};

    TFields searching;
    searching.l = 1;
    searching.n = 3;
    searching.i = 1;
    // Sets the four top bits, which must not change anything: the word is 0xF7000800 and decodes
    // like 0x07000800.
    searching.top = 0xF;
    QTest::newRow("lte searching, imei and iccid, stage texts, top bits ignored")
        << true << searching.Word() << uint32_t(0)
        << LteTexts("356938035643809", "8970101234567890123") << QStringLiteral("поиск сети") << false
        << QStringList{Row(kImei, QStringLiteral("356938035643809")),
                       Row(kIccid, QStringLiteral("8970101234567890123")), Row(kModem, ok), Row(kMqtt, QString()),
                       Row(kMqttInit, ok), Row(kMqttPublish, ok), Row(kNtp, QStringLiteral("Таймаут")),
                       Row(kIcmp, QStringLiteral("Что-то не так"))};

    TFields linkError;
    linkError.l = 3;
    // The other stage fields are zero, which alone would show them as succeeded; m = 2 must hide
    // them all the same. The link text and the ICCID do not depend on the modem stage and stay.
    linkError.m = 2;
    linkError.c = 511;
    QTest::newRow("modem not applicable hides every stage")
        << true << linkError.Word() << uint32_t(0) << LteTexts("", "8970") << QStringLiteral("ошибка соединения")
        << false << QStringList{Row(kIccid, QStringLiteral("8970"))};

    TFields sim;
    // Once the modem stage fails, the MQTT, NTP and ICMP rows disappear, because those stages come
    // after it.
    sim.m = 1;
    sim.c = 12;
    QTest::newRow("lte sim error")
        << true << sim.Word() << uint32_t(0) << QByteArray() << QStringLiteral("нет связи") << false
        << QStringList{Row(kModem, QStringLiteral("Что-то не так")),
                       Row(kModemError, QStringLiteral("Ошибка Sim-карты(12)"))};

    TFields noCode;
    noCode.m = 1;
    noCode.c = 511;
    QTest::newRow("lte failure without code hides the code row")
        << true << noCode.Word() << uint32_t(0) << QByteArray() << QStringLiteral("нет связи") << false
        << QStringList{Row(kModem, QStringLiteral("Что-то не так"))};

    TFields wifiTimeout;
    // A modem timeout takes precedence over Wi-Fi error 2, which would otherwise report a wrong
    // password. Unlike on LTE, code 511 does not hide the row here.
    wifiTimeout.m = 3;
    wifiTimeout.c = 511;
    QTest::newRow("wifi modem timeout shown without code")
        << false << wifiTimeout.Word() << uint32_t(2) << QByteArray() << QStringLiteral("нет связи") << false
        << QStringList{Row(kModem, QStringLiteral("Таймаут")),
                       Row(kModemError, QStringLiteral("Таймаут модема(511)"))};

    TFields lteTimeout;
    // The same timeout on LTE still takes its text from code 12, and the Wi-Fi word is ignored.
    lteTimeout.m = 3;
    lteTimeout.c = 12;
    QTest::newRow("lte modem timeout keeps the code's text")
        << true << lteTimeout.Word() << uint32_t(2) << QByteArray() << QStringLiteral("нет связи") << false
        << QStringList{Row(kModem, QStringLiteral("Таймаут")),
                       Row(kModemError, QStringLiteral("Ошибка Sim-карты(12)"))};

    TFields mqttFails;
    mqttFails.l = 2;
    // A failed MQTT start-up does not hide the publication row or the later stages, unlike a
    // failed modem start-up. The code row appears because q is odd and e is not 127.
    mqttFails.q = 1;
    mqttFails.e = 5;
    QTest::newRow("mqtt connection failure with code")
        << true << mqttFails.Word() << uint32_t(0) << QByteArray() << QStringLiteral("на связи") << true
        << StartedRows(QStringLiteral("Ошибка подключения"), ok, QStringLiteral("5"));

    mqttFails.e = 127;
    QTest::newRow("mqtt connection failure without code")
        << true << mqttFails.Word() << uint32_t(0) << QByteArray() << QStringLiteral("на связи") << true
        << StartedRows(QStringLiteral("Ошибка подключения"));

    // Every odd state is a failure, the timeout (3) as much as 1.
    TFields initTimeout;
    initTimeout.q = 3;
    initTimeout.e = 9;
    QTest::newRow("mqtt connection timeout with code")
        << false << initTimeout.Word() << uint32_t(0) << QByteArray() << QStringLiteral("нет связи") << false
        << StartedRows(QStringLiteral("Ошибка подключения"), ok, QStringLiteral("9"));

    initTimeout.e = 127;
    QTest::newRow("mqtt connection timeout without code")
        << false << initTimeout.Word() << uint32_t(0) << QByteArray() << QStringLiteral("нет связи") << false
        << StartedRows(QStringLiteral("Ошибка подключения"));

    // The same holds for the publication result: 1 and 3 alike.
    TFields publishError;
    publishError.p = 1;
    publishError.e = 33;
    QTest::newRow("mqtt publication error with code")
        << true << publishError.Word() << uint32_t(0) << QByteArray() << QStringLiteral("нет связи") << false
        << StartedRows(ok, QStringLiteral("Ошибка публикации"), QStringLiteral("33"));

    publishError.e = 127;
    QTest::newRow("mqtt publication error without code")
        << false << publishError.Word() << uint32_t(0) << QByteArray() << QStringLiteral("нет связи") << false
        << StartedRows(ok, QStringLiteral("Ошибка публикации"));

    TFields publishFails;
    publishFails.p = 3;
    // 126 is the largest code that is still shown, one below the value for "no code".
    publishFails.e = 126;
    QTest::newRow("mqtt publication timeout with code")
        << true << publishFails.Word() << uint32_t(0) << QByteArray() << QStringLiteral("нет связи") << false
        << StartedRows(ok, QStringLiteral("Ошибка публикации"), QStringLiteral("126"));

    publishFails.e = 127;
    QTest::newRow("mqtt publication failure")
        << false << publishFails.Word() << uint32_t(0) << QByteArray() << QStringLiteral("нет связи") << false
        << StartedRows(ok, QStringLiteral("Ошибка публикации"));

    TFields codeWithoutFailure;
    codeWithoutFailure.e = 5;
    // With q = 2 the start-up row goes, and since neither q nor p is odd, code 5 has no failure to
    // explain and stays hidden.
    codeWithoutFailure.q = 2;
    QTest::newRow("mqtt code without a failure stays hidden")
        << false << codeWithoutFailure.Word() << uint32_t(0) << QByteArray() << QStringLiteral("нет связи") << false
        << QStringList{Row(kModem, ok), Row(kMqtt, QString()), Row(kMqttPublish, ok), Row(kNtp, ok),
                       Row(kIcmp, ok)};
}

void TstModemGroup::decodesStatus()
{
    QFETCH(bool, lte);
    QFETCH(uint32_t, status);
    QFETCH(uint32_t, wifiError);
    QFETCH(QByteArray, texts);
    QFETCH(QString, link);
    QFETCH(bool, online);
    QFETCH(QStringList, visible);

    TRig rig(lte);
    rig.Load(LinkImage(status, wifiError, texts));
    rig.tree.Refresh();

    QCOMPARE(rig.node->text(1), link);
    const QImage expectedIcon =
        QIcon(online ? QStringLiteral(":/qrc/icons/online.png") : QStringLiteral(":/qrc/icons/offline.png"))
            .pixmap(16, 16)
            .toImage();
    // If the resource were missing, both images would be null and compare equal, so the expected
    // one is checked first.
    QVERIFY(!expectedIcon.isNull());
    QCOMPARE(IconImage(rig.node->data(1, Qt::DecorationRole)), expectedIcon);
    QCOMPARE(rig.Visible(), visible);
    QVERIFY(rig.node->isExpanded());
    // An expanded stage shows its sub-rows.
    QTreeWidgetItem* mqtt = FindRow(rig.node, kMqtt);
    QTreeWidgetItem* modem = FindRow(rig.node, kModem);
    if (!mqtt->isHidden())
        QVERIFY(mqtt->isExpanded());
    // The low two bits are the modem stage. On success its only sub-row is hidden, so expansion is
    // required only for the other states.
    if ((status & 3) != 0)
        QVERIFY(modem->isExpanded());
}

// On LTE the code picks the text: 10 to 18 are SIM errors, and 9 and 19 test both sides of that
// range. On Wi-Fi the separate error word picks it, yet the number in brackets is still the modem
// code, so error word 2 with code 7 ends in "(7)". Code 0 counts as a real code and is shown.
void TstModemGroup::modemErrorText_data()
{
    QTest::addColumn<bool>("lte");
    QTest::addColumn<uint32_t>("modem");
    QTest::addColumn<uint32_t>("code");
    QTest::addColumn<uint32_t>("wifiError");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown");

    QTest::newRow("lte 501") << true << 1u << 501u << 0u << QStringLiteral("IMEI не установлен(501)") << true;
    QTest::newRow("lte 502") << true << 1u << 502u << 0u << QStringLiteral("Ошибка записи IMEI(502)") << true;
    QTest::newRow("lte 503") << true << 1u << 503u << 0u
                             << QStringLiteral("Нет поддержки второй Sim(надо перешить модем)(503)") << true;
    QTest::newRow("lte 510") << true << 1u << 510u << 0u
                             << QStringLiteral("Таймаут, проверьте внешнее питание(510)") << true;
    QTest::newRow("lte 10") << true << 1u << 10u << 0u << QStringLiteral("Ошибка Sim-карты(10)") << true;
    QTest::newRow("lte 18") << true << 1u << 18u << 0u << QStringLiteral("Ошибка Sim-карты(18)") << true;
    QTest::newRow("lte 9") << true << 1u << 9u << 0u << QStringLiteral("Ошибка(9)") << true;
    QTest::newRow("lte 19") << true << 1u << 19u << 0u << QStringLiteral("Ошибка(19)") << true;
    // The row is hidden but its text is still filled in, so text and visibility are checked
    // separately.
    QTest::newRow("lte 511 hidden") << true << 1u << 511u << 0u << QStringLiteral("Ошибка(511)") << false;
    QTest::newRow("lte wifi word ignored") << true << 1u << 0u << 2u << QStringLiteral("Ошибка(0)") << true;
    QTest::newRow("wifi 2") << false << 1u << 7u << 2u << QStringLiteral("Неверный пароль для Wi-fi(7)") << true;
    QTest::newRow("wifi 3") << false << 1u << 7u << 3u << QStringLiteral("Wi-fi -сеть не найдена(7)") << true;
    // Code 501 has its own meaning on LTE; on Wi-Fi it must appear only as the number.
    QTest::newRow("wifi other") << false << 1u << 501u << 4u << QStringLiteral("Ошибка соединения с Wi-fi(501)")
                                << true;
    QTest::newRow("wifi 511 shown") << false << 1u << 511u << 3u << QStringLiteral("Wi-fi -сеть не найдена(511)")
                                    << true;
    QTest::newRow("wifi timeout") << false << 3u << 12u << 3u << QStringLiteral("Таймаут модема(12)") << true;
}

void TstModemGroup::modemErrorText()
{
    QFETCH(bool, lte);
    QFETCH(uint32_t, modem);
    QFETCH(uint32_t, code);
    QFETCH(uint32_t, wifiError);
    QFETCH(QString, text);
    QFETCH(bool, shown);

    TFields fields;
    fields.m = modem;
    fields.c = code;
    TRig rig(lte);
    rig.Load(LinkImage(fields.Word(), wifiError, QByteArray()));
    rig.tree.Refresh();
    // The lookup must reach hidden rows, because one case expects text in a row that is not shown.
    QTreeWidgetItem* row = FindRow(rig.node, kModemError);
    QCOMPARE(row->text(1), text);
    QCOMPARE(!row->isHidden(), shown);
}

// The second column is compared only for LTE; Wi-Fi uses all 40 bytes as one field.
void TstModemGroup::identifiersStayInTheirFields_data()
{
    QTest::addColumn<bool>("lte");
    QTest::addColumn<QByteArray>("texts");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    // Fields filled to the last byte carry no terminator.
    QTest::newRow("lte full fields") << true << QByteArray("1234567890123456" "ABCDEFGHIJKLMNOPQRSTUVWX")
                                     << QStringLiteral("1234567890123456")
                                     << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX");
    // The explicit length 40 is needed because the literal contains zero bytes, at which the
    // constructor would otherwise stop. The parts are 8 + 1 + 7 = 16 bytes and 4 + 1 + 19 = 24, so
    // the second value starts exactly at its field.
    QTest::newRow("lte bytes after the terminator ignored")
        << true << QByteArray("35693803\0" "9999999" "8970\0" "XXXXXXXXXXXXXXXXXXX", 40)
        << QStringLiteral("35693803") << QStringLiteral("8970");
    QTest::newRow("wifi full field") << false << QByteArray(40, 'F') << QString(40, QLatin1Char('F')) << QString();
    // The six letters take twelve bytes, so decoding byte by byte would give twelve wrong
    // characters.
    QTest::newRow("wifi utf-8") << false << QByteArray("модуль") << QStringLiteral("модуль") << QString();
}

void TstModemGroup::identifiersStayInTheirFields()
{
    QFETCH(bool, lte);
    QFETCH(QByteArray, texts);
    QFETCH(QString, first);
    QFETCH(QString, second);

    TRig rig(lte);
    rig.Load(LinkImage(0, 0, texts));
    rig.tree.Refresh();
    if (lte) {
        QCOMPARE(FindRow(rig.node, kImei)->text(1), first);
        QCOMPARE(FindRow(rig.node, kIccid)->text(1), second);
    } else {
        QCOMPARE(FindRow(rig.node, kMac)->text(1), first);
    }
}

void TstModemGroup::otherVariantRowsStayHidden_data()
{
    QTest::addColumn<bool>("lte");
    QTest::newRow("lte hides mac") << true;
    QTest::newRow("wifi hides imei and iccid") << false;
}

void TstModemGroup::otherVariantRowsStayHidden()
{
    QFETCH(bool, lte);
    TRig rig(lte);
    // Both variants get the same full 40 bytes, so a hidden row here is due to the variant and not
    // to an empty text.
    rig.Load(LinkImage(0, 0, QByteArray("1234567890123456" "ABCDEFGHIJKLMNOPQRSTUVWX")));
    rig.tree.Refresh();
    QCOMPARE(FindRow(rig.node, kImei)->isHidden(), !lte);
    QCOMPARE(FindRow(rig.node, kIccid)->isHidden(), !lte);
    QCOMPARE(FindRow(rig.node, kMac)->isHidden(), lte);
}

void TstModemGroup::refreshRecomputesRows()
{
    TRig rig(true);
    TFields failed;
    failed.m = 1;
    failed.c = 12;
    rig.Load(LinkImage(failed.Word(), 0, LteTexts("356938035643809", "")));
    rig.tree.Refresh();
    QCOMPARE(rig.Visible(), (QStringList{Row(kImei, QStringLiteral("356938035643809")),
                                         Row(kModem, QStringLiteral("Что-то не так")),
                                         Row(kModemError, QStringLiteral("Ошибка Sim-карты(12)"))}));

    // A failed poll in between: the page shows the error on the group.
    rig.tree.ShowError(QStringLiteral("Ошибка связи"));
    QCOMPARE(rig.node->text(1), QStringLiteral("Ошибка связи"));

    // The modem started and the IMEI went: the next refresh shows the later
    // stages again, drops the error row and hides the empty identifier.
    TFields started;
    started.l = 2;
    // Code 12 is left in place on purpose: the error row must go because the modem stage now
    // reports success, not because the code has vanished.
    started.c = 12;
    rig.Load(LinkImage(started.Word(), 0, QByteArray()));
    rig.tree.Refresh();
    QCOMPARE(rig.node->text(1), QStringLiteral("на связи"));
    QCOMPARE(rig.Visible(), StartedRows());
    // Checks hidden rows as well: after the error, a successful refresh must enable all seven
    // top-level rows again.
    for (int k = 0; k < rig.node->childCount(); ++k)
        QVERIFY(rig.node->child(k)->flags() & Qt::ItemIsEnabled);
}

void TstModemGroup::readOnlyAndStyled()
{
    TRig rig(true);
    TFields fields;
    // A failed MQTT start-up with a code fills the error row too, so it is examined with real
    // text.
    fields.q = 1;
    fields.e = 5;
    rig.Load(LinkImage(fields.Word(), 0, LteTexts("1", "2")));
    rig.tree.Refresh();

    int checked = 0;
    // Walks the tree level by level through a queue instead of using Visible(), since hidden rows
    // must be read-only and styled as well.
    QList<QTreeWidgetItem*> pending{rig.node};
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeFirst();
        for (int k = 0; k < item->childCount(); ++k) {
            QTreeWidgetItem* row = item->child(k);
            pending.append(row);
            QVERIFY2(!(row->flags() & Qt::ItemIsEditable), qPrintable(row->text(0)));
            QVERIFY2(row->font(0).italic(), qPrintable(row->text(0)));
            QVERIFY2(row->font(1).weight() == QFont::Bold, qPrintable(row->text(0)));
            ++checked;
        }
    }
    // Seven top-level rows, one below the modem and three below MQTT make 11. Without this count
    // the loop would also pass on an empty tree, and a newly added row must be counted here.
    QCOMPARE(checked, 11);
}

// Creates the application object that the widgets and icon pixmaps need, then runs the slots; the
// moc output follows because the test class is defined in this .cpp file.
QTEST_MAIN(TstModemGroup)
#include "tst_modemgroup.moc"

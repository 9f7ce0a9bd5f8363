/*
 * Feeds hand-built memory images to two groups of monitor rows and checks the text, visibility and
 * style the tree shows for them. Each test places floats and state words at fixed byte offsets,
 * loads them into the data structures, adds a group that points at those structures to a tree, and
 * reads the rows back. Values appear only after Refresh(), so a test must load its image before
 * refreshing and refresh again after changing it. The default locale is shared by the whole
 * process, so it is reset around each test run.
 */
#include <QtTest/QtTest>

#include <QLocale>
#include <QTreeWidget>

#include <cstring>
#include <iterator>
#include <limits>

#include "settings/TSettingsTreewidget.h"
#include "settings/items/TQivMeasData.h"
#include "settings/items/TQivMeasItems.h"
#include "settings/items/TQivMeasState.h"
#include "settings/items/TVeskMeasData.h"
#include "settings/items/TVeskMeasItems.h"
#include "support/MemoryImage.h"
#include "support/TreeEditing.h"

namespace {

// Copies the float's bit pattern into an integer without converting the value, then lays it out as
// little-endian bytes. For example, 1.0f becomes 0x3F800000 and is stored as 00 00 80 3F.
QByteArray LeFloat(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return LeUint32(bits);
}

// Builds an image of `size` bytes (filled with a pattern, so a reading taken
// from the wrong place shows) with the given floats at their offsets.
QByteArray ImageWithFloats(int size, const QList<QPair<int, float>>& values)
{
    QByteArray image(size, '\x5A');
    // Each replacement swaps four bytes for four, so the image keeps its size as long as offset +
    // 4 does not exceed `size`. A float read from an untouched spot is 0x5A5A5A5A, about 1.5e16,
    // which no expected text here matches.
    for (const auto& v : values)
        image.replace(v.first, 4, LeFloat(v.second));
    return image;
}

// Puts `a` at byte 4 and `b` at byte 8. The words on either side have all bits set, so a read that
// slips by one word finds channels marked valid that the test left clear.
QByteArray QivStateImage(uint32_t a, uint32_t b)
{
    return LeUint32(0xFFFFFFFFu) + LeUint32(a) + LeUint32(b) + LeUint32(0xFFFFFFFFu);
}

// Russian writes a decimal comma and C a decimal point, so running both shows whether a group
// follows the default locale.
const char* const LocaleNames[] = {"ru_RU", "C"};

} // namespace

class TestMeasurementGroups : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void qivBeforeFirstPoll();
    void qivValidity_data();
    void qivValidity();
    void qivFormats_data();
    void qivFormats();
    void qivRowsAndStyle();
    void veskRows();
    void veskReadings_data();
    void veskReadings();
    void veskErrorStateClearedByRefresh();
};

void TestMeasurementGroups::init()
{
    // QtTest calls init() and cleanup() around each data row. A failed QCOMPARE returns from the
    // test at once, so a test that changes the locale cannot be relied on to restore it itself.
    QLocale::setDefault(QLocale::c());
}

void TestMeasurementGroups::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

// Valid readings are already loaded here, yet the rows must stay empty and disabled: creating a
// group does not read its buffers, only a refresh does.
void TestMeasurementGroups::qivBeforeFirstPoll()
{
    TQivMeasData meas;
    LoadImage(meas, ImageWithFloats(104, {{0, 21.5f}, {4, 40.0f}, {8, 900.0f}}));
    TQivMeasState state;
    LoadImage(state, QivStateImage(0x10001, 1));
    TMonitorTree tree;
    tree.Add(new TQivMeasItems(&meas, true, &state, &tree));
    auto* vesk = tree.Add(new TVeskMeasItems(nullptr, &tree));
    Q_UNUSED(vesk); // never refreshed here, so the missing buffer is never read

    for (int g = 0; g < tree.topLevelItemCount(); ++g) {
        QTreeWidgetItem* node = tree.topLevelItem(g);
        QCOMPARE(node->text(0), QStringLiteral("Показания прибора"));
        QCOMPARE(node->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QVERIFY(node->childCount() > 0);
        for (int r = 0; r < node->childCount(); ++r) {
            QCOMPARE(node->child(r)->flags(), Qt::ItemFlags(Qt::NoItemFlags));
            QVERIFY(node->child(r)->text(1).isEmpty());
        }
    }
}

void TestMeasurementGroups::qivValidity_data()
{
    QTest::addColumn<uint>("a");
    QTest::addColumn<uint>("b");
    QTest::addColumn<bool>("climateValid");
    QTest::addColumn<bool>("co2Valid");

    // The expected flags follow one rule: climate is valid when the high half of `a` shares a bit
    // with `b`, CO2 when the low half does. With a = 0x00020001 and b = 4, the high half gives 2 &
    // 4 = 0 and the low half 1 & 4 = 0, so both fail although neither word is zero. With a =
    // 0x00040000 and b = 4, the high half gives 4 & 4, so climate alone is valid.
    QTest::newRow("climate only") << 65536u << 1u << true << false;
    QTest::newRow("co2 only") << 1u << 1u << false << true;
    QTest::newRow("all valid") << 0x00010001u << 1u << true << true;
    QTest::newRow("none") << 0u << 0u << false << false;
    QTest::newRow("bits in A, none in B") << 0xFFFFFFFFu << 0u << false << false;
    QTest::newRow("higher channel bit") << 0x00040000u << 4u << true << false;
    QTest::newRow("bits that do not meet") << 0x00020001u << 4u << false << false;
    QTest::newRow("low half meets only") << 0x00000004u << 4u << false << true;
}

void TestMeasurementGroups::qivValidity()
{
    QFETCH(uint, a);
    QFETCH(uint, b);
    QFETCH(bool, climateValid);
    QFETCH(bool, co2Valid);

    TQivMeasData meas;
    LoadImage(meas, ImageWithFloats(104, {{0, 21.5f}, {4, 40.0f}, {8, 812.9f}}));
    TQivMeasState state;
    LoadImage(state, QivStateImage(a, b));
    TMonitorTree tree;
    tree.Add(new TQivMeasItems(&meas, true, &state, &tree));
    tree.Refresh();

    QTreeWidgetItem* node = tree.topLevelItem(0);
    const QString error = QStringLiteral("Ошибка");
    QCOMPARE(node->child(0)->text(1), climateValid ? QStringLiteral(" 21.5") : error);
    QCOMPARE(node->child(1)->text(1), climateValid ? QStringLiteral(" 40.0") : error);
    // CO2 is cut to a whole number, not rounded: 812.9 shows as 812.
    QCOMPARE(node->child(2)->text(1), co2Valid ? QStringLiteral("812") : error);

    // A two-channel logger decides its hidden CO2 row the same way.
    TMonitorTree twoChannel;
    twoChannel.Add(new TQivMeasItems(&meas, false, &state, &twoChannel));
    twoChannel.Refresh();
    QVERIFY(twoChannel.topLevelItem(0)->child(2)->isHidden());
    QCOMPARE(twoChannel.topLevelItem(0)->child(2)->text(1), co2Valid ? QStringLiteral("812") : error);
}

void TestMeasurementGroups::qivFormats_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<float>("temperature");
    QTest::addColumn<float>("humidity");
    QTest::addColumn<float>("co2");
    QTest::addColumn<QString>("temperatureText");
    QTest::addColumn<QString>("humidityText");
    QTest::addColumn<QString>("co2Text");

    // The logger writes a decimal point whatever the locale.
    for (const char* locale : LocaleNames) {
        // Temperature and humidity are rounded to one decimal and padded on the left to five
        // characters, while CO2 has no padding. The float nearest to 23.45 lies slightly above it,
        // so it rounds up to 23.5.
        QTest::addRow("%s typical", locale) << locale << 23.45f << 45.3f << 812.9f << " 23.5"
                                            << " 45.3" << "812";
        // Cutting -0.5 towards zero must give "0", without a minus sign.
        QTest::addRow("%s negative", locale) << locale << -5.2f << 0.0f << -0.5f << " -5.2"
                                             << "  0.0" << "0";
        QTest::addRow("%s wide", locale) << locale << -40.0f << 100.0f << 10000.0f << "-40.0"
                                         << "100.0" << "10000";
        // Five characters is a minimum width, so 1234.56 takes six and is not cut.
        QTest::addRow("%s beyond width", locale) << locale << 1234.56f << 7.04f << -1.9f << "1234.6"
                                                 << "  7.0" << "-1";
        // Whatever the logger sends is shown, even beyond the range of int.
        QTest::addRow("%s co2 beyond int", locale) << locale << 0.05f << 99.96f << 3.0e9f << "  0.1"
                                                   << "100.0" << "3000000000";
        // Rounding -0.04 to one decimal keeps its sign, which gives "-0.0", unlike the CO2 case
        // above.
        QTest::addRow("%s not a number", locale) << locale << std::numeric_limits<float>::quiet_NaN()
                                                 << -0.04f << std::numeric_limits<float>::quiet_NaN() << "  nan"
                                                 << " -0.0" << "nan";
    }
}

void TestMeasurementGroups::qivFormats()
{
    QFETCH(QString, locale);
    QFETCH(float, temperature);
    QFETCH(float, humidity);
    QFETCH(float, co2);
    QFETCH(QString, temperatureText);
    QFETCH(QString, humidityText);
    QFETCH(QString, co2Text);

    QLocale::setDefault(QLocale(locale));
    TQivMeasData meas;
    LoadImage(meas, ImageWithFloats(104, {{0, temperature}, {4, humidity}, {8, co2}}));
    TQivMeasState state;
    LoadImage(state, QivStateImage(0x00010001u, 1u));
    TMonitorTree tree;
    tree.Add(new TQivMeasItems(&meas, true, &state, &tree));
    tree.Refresh();

    QTreeWidgetItem* node = tree.topLevelItem(0);
    QCOMPARE(node->child(0)->text(1), temperatureText);
    QCOMPARE(node->child(1)->text(1), humidityText);
    QCOMPARE(node->child(2)->text(1), co2Text);
}

void TestMeasurementGroups::qivRowsAndStyle()
{
    TQivMeasData meas;
    LoadImage(meas, ImageWithFloats(104, {{0, 1.0f}, {4, 2.0f}, {8, 3.0f}}));
    TQivMeasState state;
    LoadImage(state, QivStateImage(0x00010001u, 1u));

    // The CO2 row exists in both variants and is merely hidden for two channels, so row indexes
    // stay the same. Its visibility is checked before and after the refresh because enabling the
    // rows must not reveal it.
    for (const bool threeChannel : {false, true}) {
        TMonitorTree tree;
        tree.Add(new TQivMeasItems(&meas, threeChannel, &state, &tree));
        QTreeWidgetItem* node = tree.topLevelItem(0);
        const QStringList labels = {"Температура, °C", "Относительная влажность, %", "CO2, ppm"};
        QCOMPARE(node->childCount(), labels.size());
        for (int r = 0; r < labels.size(); ++r)
            QCOMPARE(node->child(r)->text(0), labels.at(r));
        QVERIFY(!node->child(0)->isHidden());
        QVERIFY(!node->child(1)->isHidden());
        QCOMPARE(node->child(2)->isHidden(), !threeChannel);

        tree.Refresh();
        QVERIFY(node->isExpanded());
        QCOMPARE(node->child(2)->isHidden(), !threeChannel);
        for (int r = 0; r < node->childCount(); ++r) {
            QTreeWidgetItem* row = node->child(r);
            // Read-only: enabled and selectable, never editable.
            QCOMPARE(row->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            QCOMPARE(row->font(0).style(), QFont::StyleItalic);
            QCOMPARE(row->font(1).weight(), QFont::Bold);
        }
    }
}

void TestMeasurementGroups::veskRows()
{
    // The null buffer is acceptable only because this test never refreshes; labels and visibility
    // are set when the group is created.
    TMonitorTree tree;
    tree.Add(new TVeskMeasItems(nullptr, &tree));
    QTreeWidgetItem* node = tree.topLevelItem(0);

    const struct {
        const char* label;
        bool hidden;
    } rows[] = {
        {"Относительная влажность без юстировки, %", true},
        {"Относительная влажность, %", false},
        {"Температура без юстировки, °C", true},
        {"Температура, °C", false},
        {"Температура точки росы, °C", false},
    };
    QCOMPARE(node->childCount(), int(std::size(rows)));
    for (int r = 0; r < node->childCount(); ++r) {
        QCOMPARE(node->child(r)->text(0), QString::fromUtf8(rows[r].label));
        QCOMPARE(node->child(r)->isHidden(), rows[r].hidden);
    }
}

// The rows take their floats from offsets 0, 4, 12, 28 and 36, in that order; the bytes between
// keep the fill pattern. Both temperatures are close but distinct, 21.96 shown as 22.0 and 22.5,
// so swapped offsets would fail. Unlike the group above, this one uses the locale's decimal
// separator.
void TestMeasurementGroups::veskReadings_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QStringList>("texts"); // rows in order, hidden ones included

    // Each reading at its own offset, with values that tell them apart.
    const QByteArray typical = ImageWithFloats(44, {{0, 44.04f}, {4, 45.3f}, {12, 21.96f}, {28, 22.5f}, {36, -5.2f}});
    const QByteArray extremes = ImageWithFloats(44, {{0, 0.0f}, {4, 100.0f}, {12, -40.0f}, {28, 85.06f}, {36, -60.0f}});

    QTest::newRow("ru typical") << "ru_RU" << typical
                                << QStringList({" 44,0", " 45,3", " 22,0", " 22,5", " -5,2"});
    QTest::newRow("C typical") << "C" << typical << QStringList({" 44.0", " 45.3", " 22.0", " 22.5", " -5.2"});
    QTest::newRow("ru extremes") << "ru_RU" << extremes
                                 << QStringList({"  0,0", "100,0", "-40,0", " 85,1", "-60,0"});
    QTest::newRow("C extremes") << "C" << extremes << QStringList({"  0.0", "100.0", "-40.0", " 85.1", "-60.0"});
}

void TestMeasurementGroups::veskReadings()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, image);
    QFETCH(QStringList, texts);

    QLocale::setDefault(QLocale(locale));
    TVeskMeasData meas;
    LoadImage(meas, image);
    TMonitorTree tree;
    tree.Add(new TVeskMeasItems(&meas, &tree));
    tree.Refresh();

    QTreeWidgetItem* node = tree.topLevelItem(0);
    QVERIFY(node->isExpanded());
    // Hidden rows are compared too: they receive text and style like the others, and only their
    // visibility differs.
    for (int r = 0; r < texts.size(); ++r) {
        QTreeWidgetItem* row = node->child(r);
        QCOMPARE(row->text(1), texts.at(r));
        QCOMPARE(row->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(row->font(0).style(), QFont::StyleItalic);
        QCOMPARE(row->font(1).weight(), QFont::Bold);
    }
    QVERIFY(node->child(0)->isHidden());
    QVERIFY(node->child(2)->isHidden());
}

void TestMeasurementGroups::veskErrorStateClearedByRefresh()
{
    TVeskMeasData meas;
    // Only the floats of the three visible rows are set; the two hidden rows read the fill pattern
    // and are not checked.
    LoadImage(meas, ImageWithFloats(44, {{4, 50.0f}, {28, 20.0f}, {36, 9.0f}}));
    TMonitorTree tree;
    auto* group = tree.Add(new TVeskMeasItems(&meas, &tree));
    tree.Refresh();
    // The message lands in column 1 of the group node itself, not in a reading row. The later
    // change from 50.0 to 51.0 proves that the row was read again and did not merely keep its old
    // text.
    group->SetState(false, false, QIcon(), QStringLiteral("Ошибка датчика"));
    QCOMPARE(tree.topLevelItem(0)->text(1), QStringLiteral("Ошибка датчика"));

    // New readings arrive: the mark goes, the rows come back with the values.
    LoadImage(meas, ImageWithFloats(44, {{4, 51.0f}, {28, 20.0f}, {36, 9.0f}}));
    tree.Refresh();
    QTreeWidgetItem* node = tree.topLevelItem(0);
    QVERIFY(node->text(1).isEmpty());
    QCOMPARE(node->child(1)->text(1), QStringLiteral(" 51.0"));
    QCOMPARE(node->child(1)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

// Tree widgets need an application object, which this macro creates before running the tests. The
// moc output is included below because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestMeasurementGroups)
#include "tst_measurementgroups.moc"

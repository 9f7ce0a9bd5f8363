/*
 * Checks the settings tree's store group and alarm channel groups against exact byte images of the
 * records they edit. Nearly every test loads a record from little-endian bytes, builds a tree over
 * it, opens a real editor on a row, commits, and compares the whole record with an expected image,
 * so a write to a wrong offset shows as well as a wrong value. The groups work directly on the
 * test's record, which is why reloading the record and calling Refresh changes the rows. Records
 * are declared before the tree, so the tree is destroyed while they still exist. Tests build their
 * own fixtures and share nothing but the default locale set at the start.
 */
#include <QtTest/QtTest>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QStandardItemModel>
#include <QTreeWidget>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "support/MemoryImage.h"
#include "support/TreeEditing.h"
#include "settings/TGlobalSettingsDelegate.h"
#include "settings/TSettingsTreewidget.h"
#include "settings/editors/TDoubleSpinBox.h"
#include "settings/editors/TDurationSpinBox.h"
#include "settings/editors/TSpinBox.h"
#include "settings/items/TQivOneViolationSettingsItem.h"
#include "settings/items/TQivStoreSettingsItem.h"
#include "settings/items/TQivViolationSettingsItem.h"
#include "settings/records/TStoreSettings.h"
#include "settings/records/TViolationChannel.h"

namespace {

// The start of a logger block: general settings, then the alarm channels.
#pragma pack(push, 1)
struct alignas(4) TLoggerHead
{
    TStoreSettings store;
    // The channels begin at byte 152 and take 16 bytes each, so channel c starts at 152 + c * 16:
    // 152, 168 and 184. Tests for a two-channel model pass this same array and expect the third
    // channel to stay untouched.
    TViolationChannel channels[3];
};
#pragma pack(pop)
// Expected images are made by joining byte arrays and patching them at fixed offsets, so any
// padding or a resized field would shift every later comparison. This stops the build instead.
static_assert(sizeof(TLoggerHead) == 152 + 48, "fixture layout");

// Takes the float's bit pattern through memcpy, which is defined behaviour where a pointer cast
// would not be, and writes it low byte first. Comparing these bytes is stricter than comparing
// floats: it tells 0.0 from -0.0 and lets a NaN equal itself.
QByteArray FloatBytes(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return LeUint32(bits);
}

// Mirrors the store record field by field, with defaults that a test changes before calling
// Image(). A test usually loads the image, edits through the tree, applies the same change here
// and compares again, so the expected bytes never come from the code under test.
struct TStoreFields
{
    QByteArray deviceName = TextField("\xCF\xF0\xE8\xE1\xEE\xF0", 64); // "Прибор"
    // The digit 2 is written as \x32 because a hex escape swallows all hex digits after it:
    // "\xB92" would be one oversized escape, not two characters.
    QByteArray objectName = TextField("\xD1\xEA\xEB\xE0\xE4\x20\xB9\x32", 64); // "Склад №2"
    uint32_t recordPeriod = 15;
    uint32_t soundAlarm = 1;
    // The two reserved words hold distinct non-zero patterns and lie on either side of the sensor
    // word, so a write that strays from the sensor row or clears the record is seen in the
    // comparison.
    uint32_t reserved1 = 0xDEADBEEF;
    uint32_t sensor = 2;
    uint32_t reserved2 = 0x0BADF00D;
    uint32_t scdCalibration = 1;

    // The order of this sum is the record's layout: names at 0 and 64, record period at 128, sound
    // alarm at 132, sensor at 140, calibration at 148, ending at 152. A name that is not exactly
    // 64 bytes long would move everything behind it.
    QByteArray Image() const
    {
        return deviceName + objectName + LeUint32(recordPeriod) + LeUint32(soundAlarm) + LeUint32(reserved1)
            + LeUint32(sensor) + LeUint32(reserved2) + LeUint32(scdCalibration);
    }
};

// Both thresholds come first and both durations after them: upper at 0, lower at 4, upper duration
// at 8, lower duration at 12. The tree's rows run in another order, threshold then duration for
// each side, so a row number cannot serve as an offset. A negative duration is stored as its two's
// complement word.
QByteArray ChannelImage(float upper, float lower, int32_t upperDuration, int32_t lowerDuration)
{
    return FloatBytes(upper) + FloatBytes(lower) + LeUint32(uint32_t(upperDuration)) + LeUint32(uint32_t(lowerDuration));
}

// Temperature 30.0 / -10.0, humidity 80.0 / 20.0, CO2 1500.0 / 400.0.
QByteArray ChannelsImage()
{
    // The values differ between channels, and each channel has an upper value unlike its lower
    // one, so swapped channels or swapped sides cannot pass. The zero durations cover the "no
    // check" text once on each side.
    return ChannelImage(30.0f, -10.0f, 15, 0) + ChannelImage(80.0f, 20.0f, 0, 30) + ChannelImage(1500.0f, 400.0f, 5, 120);
}

// Gives the indexes of child rows whose own hidden flag is clear. Hidden rows keep their place, so
// the row constants stay valid for every model.
QList<int> VisibleRows(QTreeWidgetItem* node)
{
    QList<int> rows;
    for (int i = 0; i < node->childCount(); ++i)
        if (!node->child(i)->isHidden())
            rows << i;
    return rows;
}

QStringList ComboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

using S = TQivStoreSettingsItem;

// How an editor is left without a new choice: Return, the focus moving
// back to the tree, another row becoming current.
enum TLeave { Return, FocusToTree, OtherRow };
using V = TQivOneViolationSettingsItem;

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase before them
// all. A slot named X_data fills a table, and X then runs once for each of its rows, so the two
// names must stay in step. QFETCH looks columns up by name and type, so a column's type must match
// on both sides.
class TestStoreAlarmGroups : public QObject
{
    Q_OBJECT

private slots:
    // The locale set here holds for the whole run. thresholdEditing depends on it, since it
    // demands a comma in the displayed text.
    void initTestCase();

    void storeRowsPerModel_data();
    void storeRowsPerModel();
    void storeShowsRecord();
    void storeShowsCodes_data();
    void storeShowsCodes();
    void storeChoice_data();
    void storeChoice();
    void calibrationUnknownIsNeverChosen();
    void calibrationUnknownKept_data();
    void calibrationUnknownKept();
    void storeNames_data();
    void storeNames();
    void recordPeriod();

    void alarmChannelsPerModel_data();
    void alarmChannelsPerModel();
    void thresholdEditing_data();
    void thresholdEditing();
    void thresholdTypedWithFullStop();
    void durationEditing_data();
    void durationEditing();
    void outOfRangeOpensClampedAndIsKept();
    void alarmErrorAndReset();
    void wrongEditorClassIsRefused();
};

void TestStoreAlarmGroups::initTestCase()
{
    // Russian writes a decimal comma: the threshold editor must not care.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

// Rows 0 to 2 are expected in all cases. Row 3 comes with the alarms flag, row 4 with the sensor
// option and row 5 with CO2, which also changes the title. The cases with a single flag show that
// one flag does not reveal another's row.
void TestStoreAlarmGroups::storeRowsPerModel_data()
{
    QTest::addColumn<bool>("co2");
    QTest::addColumn<bool>("sensorOption");
    QTest::addColumn<bool>("alarms");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<int>>("visible");

    QTest::newRow("two channels, bare") << false << false << false << "Общие настройки Dalmor-Qiv-M-RHT"
                                        << QList<int>{0, 1, 2};
    QTest::newRow("two channels, alarms") << false << false << true << "Общие настройки Dalmor-Qiv-M-RHT"
                                          << QList<int>{0, 1, 2, 3};
    QTest::newRow("two channels, sensor") << false << true << false << "Общие настройки Dalmor-Qiv-M-RHT"
                                          << QList<int>{0, 1, 2, 4};
    QTest::newRow("CO2") << true << false << false << "Общие настройки Dalmor-Qiv-M-RHTC" << QList<int>{0, 1, 2, 5};
    QTest::newRow("CO2, everything") << true << true << true << "Общие настройки Dalmor-Qiv-M-RHTC"
                                     << QList<int>{0, 1, 2, 3, 4, 5};
}

void TestStoreAlarmGroups::storeRowsPerModel()
{
    QFETCH(bool, co2);
    QFETCH(bool, sensorOption);
    QFETCH(bool, alarms);
    QFETCH(QString, title);
    QFETCH(QList<int>, visible);

    TStoreSettings record;
    LoadImage(record, TStoreFields().Image());
    TTestTree tree;
    tree.Add(new TQivStoreSettingsItem(&record, co2, sensorOption, alarms, &tree));
    ShowTree(tree);

    QTreeWidgetItem* node = tree.topLevelItem(0);
    QCOMPARE(node->text(0), title);
    const QStringList labels = {"Наименование прибора",  "Наименование объекта", "Период записи измерений, мин.",
                                "Звуковая сигнализация", "Датчик",               "Режим автоматической калибровки датчика SCD"};
    // All six children exist whichever flags are set; a model without an option hides the row and
    // does not leave it out.
    QCOMPARE(node->childCount(), labels.size());
    for (int i = 0; i < labels.size(); ++i)
        QCOMPARE(node->child(i)->text(0), labels.at(i));
    QCOMPARE(VisibleRows(node), visible);
    // Still so after an error and the reset that follows it.
    tree.ShowError(QStringLiteral("Ошибка связи"));
    // ResetState makes rows usable again after an error, so it could easily unhide rows the model
    // lacks. The second comparison guards against that.
    tree.ResetState();
    QCOMPARE(VisibleRows(node), visible);
}

// Checks the reading direction alone: no editor is opened, and the record must equal its image
// afterwards, since filling the rows may not write anything back.
void TestStoreAlarmGroups::storeShowsRecord()
{
    const QByteArray image = TStoreFields().Image();
    TStoreSettings record;
    LoadImage(record, image);
    TTestTree tree;
    tree.Add(new TQivStoreSettingsItem(&record, true, true, true, &tree));
    tree.Refresh();

    QTreeWidgetItem* node = tree.topLevelItem(0);
    QVERIFY(node->isExpanded());
    QCOMPARE(node->child(S::DeviceNameRow)->text(1), QStringLiteral("Прибор"));
    QCOMPARE(node->child(S::ObjectNameRow)->text(1), QStringLiteral("Склад №2"));
    QCOMPARE(node->child(S::RecordPeriodRow)->text(1), QStringLiteral("15"));
    QCOMPARE(node->child(S::SoundAlarmRow)->text(1), QStringLiteral("Вкл"));
    QCOMPARE(node->child(S::SensorRow)->text(1), QStringLiteral("Внутренний"));
    QCOMPARE(node->child(S::CalibrationRow)->text(1), QStringLiteral("Вкл"));
    for (int i = 0; i < node->childCount(); ++i)
        QVERIFY(node->child(i)->flags() & Qt::ItemIsEditable);
    QCOMPARE(ImageOf(record), image);

    // Full-width names are read within their fields.
    TStoreFields full;
    // Sixty-four characters leave no room for a NUL, and the object name follows at once. A read
    // that ran on to the next NUL would show the D's followed by the O's, so the length has to be
    // bounded by the field.
    full.deviceName = QByteArray(64, 'D');
    full.objectName = QByteArray(64, 'O');
    LoadImage(record, full.Image());
    tree.Refresh();
    QCOMPARE(node->child(S::DeviceNameRow)->text(1), QString(64, QLatin1Char('D')));
    QCOMPARE(node->child(S::ObjectNameRow)->text(1), QString(64, QLatin1Char('O')));
}

// The sensor text depends on the bit of value 2 alone: 2, 3 and all ones show as internal, while
// 0, 1 and 4 show as external. The sound and calibration words are compared whole, so 4294967295
// appears in full as an unsigned number, not as -1.
void TestStoreAlarmGroups::storeShowsCodes_data()
{
    QTest::addColumn<uint>("sound");
    QTest::addColumn<uint>("sensor");
    QTest::addColumn<uint>("calibration");
    QTest::addColumn<QString>("soundText");
    QTest::addColumn<QString>("sensorText");
    QTest::addColumn<QString>("calibrationText");

    QTest::newRow("off, external, off") << 0u << 1u << 0u << "Выкл" << "Внешний" << "Выкл";
    QTest::newRow("on, internal, on") << 1u << 2u << 1u << "Вкл" << "Внутренний" << "Вкл";
    QTest::newRow("unknown calibration") << 0u << 3u << 2u << "Выкл" << "Внутренний" << "Неизвестен";
    // A code that no item carries is shown as what it is; the sensor row
    // reads its one bit.
    QTest::newRow("calibration 4") << 2u << 0u << 4u << "Неизвестно (2)" << "Внешний" << "Неизвестно (4)";
    QTest::newRow("all ones") << 0xFFFFFFFFu << 0xFFFFFFFFu << 0xFFFFFFFFu << "Неизвестно (4294967295)"
                              << "Внутренний" << "Неизвестно (4294967295)";
    QTest::newRow("sensor 4") << 3u << 4u << 5u << "Неизвестно (3)" << "Внешний" << "Неизвестно (5)";
}

void TestStoreAlarmGroups::storeShowsCodes()
{
    QFETCH(uint, sound);
    QFETCH(uint, sensor);
    QFETCH(uint, calibration);
    QFETCH(QString, soundText);
    QFETCH(QString, sensorText);
    QFETCH(QString, calibrationText);

    TStoreFields fields;
    fields.soundAlarm = sound;
    fields.sensor = sensor;
    fields.scdCalibration = calibration;
    TStoreSettings record;
    LoadImage(record, fields.Image());
    TTestTree tree;
    tree.Add(new TQivStoreSettingsItem(&record, true, true, true, &tree));
    tree.Refresh();

    QTreeWidgetItem* node = tree.topLevelItem(0);
    QCOMPARE(node->child(S::SoundAlarmRow)->text(1), soundText);
    QCOMPARE(node->child(S::SensorRow)->text(1), sensorText);
    QCOMPARE(node->child(S::CalibrationRow)->text(1), calibrationText);
    QCOMPARE(ImageOf(record), fields.Image());
}

// The "before" word is loaded into the row's field and "stored" is the whole word expected after
// the choice. The sensor row writes complete codes: going from 2 to external gives 1, not the 0
// that clearing the bit would leave.
void TestStoreAlarmGroups::storeChoice_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<uint>("before");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<uint>("stored");
    QTest::addColumn<QStringList>("items");

    const QStringList offOn = {"Выкл", "Вкл"};
    const QStringList sensors = {"Внешний", "Внутренний"};
    const QStringList calibration = {"Выкл", "Вкл", "Неизвестен"};
    QTest::newRow("sound on") << int(S::SoundAlarmRow) << 0u << "Вкл" << 1u << offOn;
    // A code without an item of its own gets an extra entry at the end of the list, so the editor
    // can open on the present state. The known items keep their indexes.
    QTest::newRow("sound off from all ones") << int(S::SoundAlarmRow) << 0xFFFFFFFFu << "Выкл" << 0u
                                             << (offOn + QStringList{"Неизвестно (4294967295)"});
    QTest::newRow("sensor external") << int(S::SensorRow) << 2u << "Внешний" << 1u << sensors;
    QTest::newRow("sensor internal") << int(S::SensorRow) << 1u << "Внутренний" << 2u << sensors;
    QTest::newRow("sensor 3 to external") << int(S::SensorRow) << 3u << "Внешний" << 1u << sensors;
    QTest::newRow("calibration on") << int(S::CalibrationRow) << 0u << "Вкл" << 1u << calibration;
    QTest::newRow("calibration off") << int(S::CalibrationRow) << 1u << "Выкл" << 0u << calibration;
    QTest::newRow("calibration unknown to on") << int(S::CalibrationRow) << 2u << "Вкл" << 1u << calibration;
}

void TestStoreAlarmGroups::storeChoice()
{
    QFETCH(int, row);
    QFETCH(uint, before);
    QFETCH(QString, choice);
    QFETCH(uint, stored);
    QFETCH(QStringList, items);

    TStoreFields fields;
    // Points into the expected fields, not into the record. It sets the starting code before the
    // image is loaded and later the expected one, so a single pointer serves both and the rest of
    // the image stays as it was.
    uint32_t* word = row == S::SoundAlarmRow ? &fields.soundAlarm
        : row == S::SensorRow                ? &fields.sensor
                                             : &fields.scdCalibration;
    *word = before;
    TStoreSettings record;
    LoadImage(record, fields.Image());
    TTestTree tree;
    tree.Add(new TQivStoreSettingsItem(&record, true, true, true, &tree));
    ShowTree(tree);

    QTreeWidgetItem* item = tree.topLevelItem(0)->child(row);
    auto* combo = OpenEditor<QComboBox>(tree, item);
    QVERIFY(combo);
    QCOMPARE(ComboItems(combo), items);
    // An index of -1 would mean the editor opened with nothing selected, which must not happen
    // even when the record holds an unknown code.
    QVERIFY(combo->currentIndex() >= 0);
    QCOMPARE(combo->currentText(), item->text(1));
    // Makes sure the case is a real change. If the editor already stood on the choice, a commit
    // that wrote nothing could pass.
    QVERIFY(combo->currentText() != choice);
    combo->setCurrentIndex(combo->findText(choice));
    QVERIFY(CommitWithReturn(combo));

    *word = stored;
    QCOMPARE(ImageOf(record), fields.Image());
    QCOMPARE(item->text(1), choice);
    // The text is checked twice: first as the commit left it, then after Refresh has read the
    // record again. A row that showed the choice without storing it, or stored it under another
    // code, would differ here.
    tree.Refresh();
    QCOMPARE(item->text(1), choice);
}

// The unknown state has an item so that it can be displayed, but that item is disabled. The test
// tries to reach it by keyboard, then forces it from code and commits.
void TestStoreAlarmGroups::calibrationUnknownIsNeverChosen()
{
    TStoreFields fields;
    fields.scdCalibration = 2;
    TStoreSettings record;
    LoadImage(record, fields.Image());
    TTestTree tree;
    tree.Add(new TQivStoreSettingsItem(&record, true, false, false, &tree));
    ShowTree(tree);
    QTreeWidgetItem* row = tree.topLevelItem(0)->child(S::CalibrationRow);
    QCOMPARE(row->text(1), QStringLiteral("Неизвестен"));

    // The editor shows the state, but offers only off and on.
    auto* combo = OpenEditor<QComboBox>(tree, row);
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), 2);
    auto* items = qobject_cast<QStandardItemModel*>(combo->model());
    QVERIFY(items);
    QVERIFY(items->item(0)->isEnabled());
    QVERIFY(items->item(1)->isEnabled());
    QVERIFY(!items->item(2)->isEnabled());
    // Starts the keyboard checks on the last enabled item. Down and End would both move on to
    // index 2 if it were enabled; as it is disabled, the index has to stay at 1.
    combo->setCurrentIndex(1);
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), 1);
    QTest::keyClick(combo, Qt::Key_End);
    QCOMPARE(combo->currentIndex(), 1);

    // Committing the unknown state is no choice: the record keeps it.
    combo->setCurrentIndex(2);
    QVERIFY(CommitWithReturn(combo));
    QCOMPARE(ImageOf(record), fields.Image());
    QCOMPARE(row->text(1), QStringLiteral("Неизвестен"));
}

// Combines codes with ways of leaving the editor. Code 2 has its own item at index 2; 5 and
// 0xFFFFFFFE are shown on the added item at index 3. A commit that wrote the item's index instead
// of leaving the record alone would turn 5 into 3.
void TestStoreAlarmGroups::calibrationUnknownKept_data()
{
    QTest::addColumn<uint>("before");
    // The enum value travels as an int, because a test column needs a type known to the meta-type
    // system and TLeave is not registered with it.
    QTest::addColumn<int>("leave");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("item");

    // The instrument's "unknown" state, and codes no item carries (shown
    // on an added item after the three).
    QTest::newRow("2, return") << 2u << int(Return) << "Неизвестен" << 2;
    QTest::newRow("2, focus leaves") << 2u << int(FocusToTree) << "Неизвестен" << 2;
    QTest::newRow("2, other row") << 2u << int(OtherRow) << "Неизвестен" << 2;
    QTest::newRow("5, focus leaves") << 5u << int(FocusToTree) << "Неизвестно (5)" << 3;
    QTest::newRow("0xFFFFFFFE, return") << 0xFFFFFFFEu << int(Return) << "Неизвестно (4294967294)" << 3;
    QTest::newRow("0xFFFFFFFE, other row") << 0xFFFFFFFEu << int(OtherRow) << "Неизвестно (4294967294)" << 3;
}

void TestStoreAlarmGroups::calibrationUnknownKept()
{
    QFETCH(uint, before);
    QFETCH(int, leave);
    QFETCH(QString, shown);
    QFETCH(int, item);

    TStoreFields fields;
    fields.scdCalibration = before;
    TStoreSettings record;
    LoadImage(record, fields.Image());
    TTestTree tree;
    tree.Add(new TQivStoreSettingsItem(&record, true, true, true, &tree));
    ShowTree(tree);
    tree.activateWindow();
    // Keyboard focus is given only within an active window. Without this wait the editor might
    // never gain focus, and the case where focus leaves would test nothing.
    QVERIFY(QTest::qWaitForWindowActive(&tree));
    QTreeWidgetItem* row = tree.topLevelItem(0)->child(S::CalibrationRow);
    QCOMPARE(row->text(1), shown);

    // The view deletes the editor after it closes. QPointer turns null at that moment, so the test
    // can wait for the end of editing without touching a dead object.
    QPointer<QComboBox> combo = OpenEditor<QComboBox>(tree, row);
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), item);
    QTRY_VERIFY(combo->hasFocus());
    switch (leave) {
    case Return:
        QTest::keyClick(combo, Qt::Key_Return);
        break;
    case FocusToTree:
        tree.setFocus();
        break;
    case OtherRow:
        tree.setCurrentItem(tree.topLevelItem(0)->child(S::RecordPeriodRow), 1);
        break;
    }
    // Deletion may come in a later turn of the event loop, so this polls. The record is compared
    // only afterwards, once a commit triggered by losing focus has had its chance to write.
    QTRY_VERIFY(combo.isNull());

    QCOMPARE(ImageOf(record), fields.Image());
    QCOMPARE(row->text(1), shown);
    tree.Refresh();
    QCOMPARE(row->text(1), shown);
}

// "field" is the full 64 bytes expected after the commit, and "shown" the text read back from
// them. The two can be shorter than what was typed, through the length limit or through a
// character that cannot be encoded.
void TestStoreAlarmGroups::storeNames_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("field");

    // The old fields are full to their last byte ('Z', no NUL): whatever
    // is typed, the field ends with a NUL inside it afterwards.
    const QString name63 = QString(63, QLatin1Char('n'));
    const QByteArray nul(1, '\0');
    QTest::newRow("cyrillic") << int(S::DeviceNameRow) << "Цех №5 «Север»" << "Цех №5 «Север»"
                              << TextField("\xD6\xE5\xF5\x20\xB9\x35\x20\xAB\xD1\xE5\xE2\xE5\xF0\xBB", 64);
    QTest::newRow("63 stored whole") << int(S::DeviceNameRow) << name63 << name63 << QByteArray(63, 'n') + nul;
    // The editor accepts 63 characters, so the final x never gets in and the last byte is left for
    // the NUL.
    QTest::newRow("64th refused") << int(S::ObjectNameRow) << name63 + "x" << name63 << QByteArray(63, 'n') + nul;
    QTest::newRow("object") << int(S::ObjectNameRow) << "Склад №2" << "Склад №2"
                            << TextField("\xD1\xEA\xEB\xE0\xE4\x20\xB9\x32", 64);
    // The letter é has no cp1251 code, and the stored text ends before it: "cd" is lost too,
    // although both letters could be encoded. The row must show "ab" as well, not the text as it
    // was typed.
    QTest::newRow("no cp1251 byte") << int(S::ObjectNameRow) << "ab\u00e9cd" << "ab" << TextField("ab", 64);
    // An empty name has to clear all 64 bytes. If only the first byte became NUL, the old letters
    // and the final Z would remain behind it and the image comparison would fail.
    QTest::newRow("emptied") << int(S::DeviceNameRow) << "" << "" << QByteArray(64, '\0');
}

void TestStoreAlarmGroups::storeNames()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QByteArray, field);

    TStoreFields fields;
    fields.deviceName = QByteArray(63, 'd') + "Z";
    fields.objectName = QByteArray(63, 'o') + "Z";
    TStoreSettings record;
    LoadImage(record, fields.Image());
    TTestTree tree;
    tree.Add(new TQivStoreSettingsItem(&record, false, false, false, &tree));
    ShowTree(tree);

    QTreeWidgetItem* item = tree.topLevelItem(0)->child(row);
    auto* edit = OpenEditor<QLineEdit>(tree, item);
    QVERIFY(edit);
    QCOMPARE(edit->maxLength(), 63);
    QVERIFY(!edit->isReadOnly());
    QVERIFY(edit->alignment() & Qt::AlignLeft);
    // The editor opens on the old name, so it is emptied before typing. In the "emptied" case
    // nothing is typed and this call is the whole edit.
    edit->clear();
    TypeText(edit, typed);
    QVERIFY(CommitWithReturn(edit));

    (row == S::DeviceNameRow ? fields.deviceName : fields.objectName) = field;
    // Compares the other name field too, which still holds its 63 letters and Z. A terminator
    // written one byte past the device name would overwrite the first byte of the object name.
    QCOMPARE(ImageOf(record), fields.Image());
    // The row shows what a read of the field would show.
    QCOMPARE(item->text(1), shown);
    tree.Refresh();
    QCOMPARE(item->text(1), shown);
}

void TestStoreAlarmGroups::recordPeriod()
{
    TStoreFields fields;
    TStoreSettings record;
    LoadImage(record, fields.Image());
    TTestTree tree;
    tree.Add(new TQivStoreSettingsItem(&record, false, false, false, &tree));
    ShowTree(tree);
    QTreeWidgetItem* row = tree.topLevelItem(0)->child(S::RecordPeriodRow);

    const struct {
        int set;
        // The cases run in sequence on one record, and each changes the value: 15, 60, 1, 60, 1,
        // 7. Thus 0 is seen to clamp up to 1 and 61 down to 60, while neither result was already
        // stored.
        uint32_t stored;
    } cases[] = {{60, 60}, {0, 1}, {61, 60}, {1, 1}, {7, 7}};
    int shown = 15;
    for (const auto& c : cases) {
        auto* spin = OpenEditor<TSpinBox>(tree, row);
        QVERIFY(spin);
        QCOMPARE(spin->minimum(), 1);
        QCOMPARE(spin->maximum(), 60);
        QCOMPARE(spin->value(), shown);
        spin->setValue(c.set);
        QVERIFY(CommitWithReturn(spin));
        fields.recordPeriod = c.stored;
        QCOMPARE(ImageOf(record), fields.Image());
        QCOMPARE(row->text(1), QString::number(c.stored));
        // The next editor must open on what was stored, not on what was asked for: after 61 it has
        // to start at 60.
        shown = int(c.stored);
    }
}

void TestStoreAlarmGroups::alarmChannelsPerModel_data()
{
    QTest::addColumn<bool>("co2");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("channels");

    QTest::newRow("two channels") << false << "Настройки сигнализации Dalmor-Qiv-M-RHT"
                                  << QStringList{"Канал Т, °C", "Канал RH, %"};
    QTest::newRow("three channels") << true << "Настройки сигнализации Dalmor-Qiv-M-RHTC"
                                    << QStringList{"Канал Т, °C", "Канал RH, %", "Канал СО2, ppm"};
}

// Gives the group both arrays at once and lets the co2 flag pick one. Texts and labels are checked
// first, then each channel's upper threshold is edited through the tree, and at the end both
// arrays are compared.
void TestStoreAlarmGroups::alarmChannelsPerModel()
{
    QFETCH(bool, co2);
    QFETCH(QString, title);
    QFETCH(QStringList, channels);

    // Each model's channels exactly as large as that model's block holds
    // them, so a group that strayed into the other array, or past its own,
    // would show here (and under the address sanitizer).
    std::unique_ptr<TViolationChannel[]> two(new TViolationChannel[2]);
    std::unique_ptr<TViolationChannel[]> three(new TViolationChannel[3]);
    const QByteArray all = ChannelsImage();
    // Copies the first two 16-byte channels here and all three below. Both arrays thus start with
    // equal data, so reading the wrong one would not show in the texts; the edits made later
    // reveal which array is in use.
    std::memcpy(static_cast<void*>(two.get()), all.constData(), 32);
    std::memcpy(static_cast<void*>(three.get()), all.constData(), 48);
    const QByteArray twoBefore(reinterpret_cast<const char*>(two.get()), 32);
    const QByteArray threeBefore(reinterpret_cast<const char*>(three.get()), 48);

    TTestTree tree;
    auto* alarms = tree.List(new TQivViolationSettingsItem(two.get(), three.get(), co2, &tree, tree.delegate));
    ShowTree(tree);

    QTreeWidgetItem* node = tree.topLevelItem(0);
    QCOMPARE(node->text(0), title);
    QVERIFY(node->isExpanded());
    QCOMPARE(node->childCount(), channels.size());
    QCOMPARE(alarms->Channels().size(), channels.size());
    const float uppers[] = {30.0f, 80.0f, 1500.0f};
    const float lowers[] = {-10.0f, 20.0f, 400.0f};
    // Each pair holds the upper duration and then the lower one. Zero is shown as a phrase meaning
    // that no check is made, other values as minutes.
    const QStringList durations[] = {{"15 мин.", "Не проверять"}, {"Не проверять", "30 мин."}, {"5 мин.", "120 мин."}};
    for (int c = 0; c < channels.size(); ++c) {
        QTreeWidgetItem* channel = node->child(c);
        QCOMPARE(channel->text(0), channels.at(c));
        QVERIFY(channel->isExpanded());
        QCOMPARE(channel->childCount(), 4);
        const QStringList labels = {"Верхний порог сигнализации", "Длительность до нарушения",
                                    "Нижний порог сигнализации", "Длительность до нарушения"};
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(channel->child(r)->text(0), labels.at(r));
            QVERIFY(channel->child(r)->flags() & Qt::ItemIsEditable);
        }
        QCOMPARE(channel->child(V::UpperThresholdRow)->data(1, Qt::DisplayRole).toFloat(), uppers[c]);
        QCOMPARE(channel->child(V::LowerThresholdRow)->data(1, Qt::DisplayRole).toFloat(), lowers[c]);
        QCOMPARE(channel->child(V::UpperDurationRow)->text(1), durations[c].at(0));
        QCOMPARE(channel->child(V::LowerDurationRow)->text(1), durations[c].at(1));
        // The channel groups edit through the tree's delegate.
        auto* spin = OpenEditor<TDoubleSpinBox>(tree, channel->child(V::UpperThresholdRow));
        QVERIFY(spin);
        // One step up stays inside each channel's range (31, 81 and 1501), so clamping does not
        // affect the result.
        spin->setValue(spin->value() + 1.0);
        QVERIFY(CommitWithReturn(spin));
    }

    // Only the model's own array changed: each channel's upper threshold by one.
    QByteArray expectedTwo = twoBefore;
    QByteArray expectedThree = threeBefore;
    // Binds to the image of the array the model uses. The other image is left as it was, which
    // makes the last two comparisons prove that the unused array was not written.
    QByteArray& changed = co2 ? expectedThree : expectedTwo;
    for (int c = 0; c < channels.size(); ++c)
        changed.replace(c * 16, 4, FloatBytes(uppers[c] + 1.0f));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(two.get()), 32), expectedTwo);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(three.get()), 48), expectedThree);
}

// The limits belong to the channel and are the same for its upper and lower rows. A value outside
// them is stored at the nearer limit, as with 85.0 becoming 70.0, and one decimal is kept, so
// -12.34 becomes -12.3.
void TestStoreAlarmGroups::thresholdEditing_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("value");
    QTest::addColumn<float>("stored");

    QTest::newRow("T upper") << 0 << int(V::UpperThresholdRow) << -40.0 << 70.0 << 24.5 << 24.5f;
    QTest::newRow("T upper above") << 0 << int(V::UpperThresholdRow) << -40.0 << 70.0 << 85.0 << 70.0f;
    QTest::newRow("T lower below") << 0 << int(V::LowerThresholdRow) << -40.0 << 70.0 << -41.0 << -40.0f;
    QTest::newRow("T lower rounded") << 0 << int(V::LowerThresholdRow) << -40.0 << 70.0 << -12.34 << -12.3f;
    QTest::newRow("RH upper") << 1 << int(V::UpperThresholdRow) << 0.0 << 100.0 << 100.0 << 100.0f;
    QTest::newRow("RH lower below") << 1 << int(V::LowerThresholdRow) << 0.0 << 100.0 << -1.0 << 0.0f;
    QTest::newRow("CO2 upper") << 2 << int(V::UpperThresholdRow) << 200.0 << 10000.0 << 10000.0 << 10000.0f;
    QTest::newRow("CO2 lower below") << 2 << int(V::LowerThresholdRow) << 200.0 << 10000.0 << 150.0 << 200.0f;
    // Nothing ties the lower threshold to the upper one.
    QTest::newRow("CO2 lower above upper") << 2 << int(V::LowerThresholdRow) << 200.0 << 10000.0 << 2000.0
                                           << 2000.0f;
}

void TestStoreAlarmGroups::thresholdEditing()
{
    QFETCH(int, channel);
    QFETCH(int, row);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, value);
    QFETCH(float, stored);

    TLoggerHead head;
    const QByteArray image = TStoreFields().Image() + ChannelsImage();
    LoadImage(head, image);
    TTestTree tree;
    // The store group sits in front of the alarm group, which is why the channels are looked up
    // under top-level item 1. It also puts the full 200-byte block under edit, so a stray write
    // into the general settings is caught.
    tree.Add(new TQivStoreSettingsItem(&head.store, true, true, true, &tree));
    tree.List(new TQivViolationSettingsItem(nullptr, head.channels, true, &tree, tree.delegate));
    ShowTree(tree);

    QTreeWidgetItem* item = tree.topLevelItem(1)->child(channel)->child(row);
    auto* spin = OpenEditor<TDoubleSpinBox>(tree, item);
    QVERIFY(spin);
    QCOMPARE(spin->decimals(), 1);
    QCOMPARE(spin->minimum(), minimum);
    QCOMPARE(spin->maximum(), maximum);
    QCOMPARE(spin->locale().decimalPoint(), QStringLiteral("."));
    // Compared as floats because the editor works in double and the record in single precision.
    QCOMPARE(float(spin->value()), item->data(1, Qt::DisplayRole).toFloat());
    spin->setValue(value);
    QVERIFY(CommitWithReturn(spin));

    QByteArray expected = image;
    // For example, the lower threshold of channel 2 lies at 152 + 2 * 16 + 4 = 188. Four bytes are
    // replaced by four, so the length stays the same.
    expected.replace(152 + channel * 16 + (row == V::UpperThresholdRow ? 0 : 4), 4, FloatBytes(stored));
    QCOMPARE(ImageOf(head), expected);
    QCOMPARE(item->data(1, Qt::DisplayRole).toFloat(), stored);
    // The view writes one decimal in the program's locale.
    const QString text = tree.delegate->displayText(item->data(1, Qt::DisplayRole), QLocale::c());
    QCOMPARE(text, QLocale().toString(double(stored), 'f', 1));
    // The delegate was handed the C locale, which would write a full stop. The comma shows that it
    // uses the default locale instead, while the editor itself keeps the full stop.
    QVERIFY(text.contains(QLatin1Char(',')));
}

// Types the number key by key, since setValue would bypass the parsing of text. Under the Russian
// default locale a full stop is not the decimal separator, so this works only because the editor
// has a locale of its own.
void TestStoreAlarmGroups::thresholdTypedWithFullStop()
{
    TLoggerHead head;
    const QByteArray image = TStoreFields().Image() + ChannelsImage();
    LoadImage(head, image);
    TTestTree tree;
    tree.List(new TQivViolationSettingsItem(head.channels, nullptr, false, &tree, tree.delegate));
    ShowTree(tree);

    QTreeWidgetItem* item = tree.topLevelItem(0)->child(0)->child(V::UpperThresholdRow);
    auto* spin = OpenEditor<TDoubleSpinBox>(tree, item);
    QVERIFY(spin);
    QLineEdit* line = spin->findChild<QLineEdit*>();
    QVERIFY(line);
    // Selecting everything lets the first key replace the old 30.0; otherwise the new digits would
    // be inserted into it.
    line->selectAll();
    TypeText(line, QStringLiteral("24.5"));
    QCOMPARE(line->text(), QStringLiteral("24.5"));
    QVERIFY(CommitWithReturn(spin));

    QByteArray expected = image;
    expected.replace(152, 4, FloatBytes(24.5f));
    QCOMPARE(ImageOf(head), expected);
}

// Durations run from 0 to 120 minutes and are clamped like the thresholds: 500 is stored as 120
// and -5 as 0. Both "upper" cases ending in 0 start from 0 as well, so they also cover a commit
// that leaves the value alone.
void TestStoreAlarmGroups::durationEditing_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("upper off") << int(V::UpperDurationRow) << 0 << 0 << "Не проверять";
    QTest::newRow("upper 1") << int(V::UpperDurationRow) << 1 << 1 << "1 мин.";
    QTest::newRow("lower 120") << int(V::LowerDurationRow) << 120 << 120 << "120 мин.";
    QTest::newRow("lower above") << int(V::LowerDurationRow) << 500 << 120 << "120 мин.";
    QTest::newRow("upper below") << int(V::UpperDurationRow) << -5 << 0 << "Не проверять";
}

void TestStoreAlarmGroups::durationEditing()
{
    QFETCH(int, row);
    QFETCH(int, value);
    QFETCH(int, stored);
    QFETCH(QString, shown);

    // Humidity: upper 0 (no check), lower 30 min.
    TLoggerHead head;
    const QByteArray image = TStoreFields().Image() + ChannelsImage();
    LoadImage(head, image);
    TTestTree tree;
    tree.List(new TQivViolationSettingsItem(head.channels, nullptr, false, &tree, tree.delegate));
    ShowTree(tree);

    QTreeWidgetItem* item = tree.topLevelItem(0)->child(1)->child(row);
    auto* spin = OpenEditor<TDurationSpinBox>(tree, item);
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), 0);
    QCOMPARE(spin->maximum(), 120);
    // The editor opens on the number behind the row's text.
    QCOMPARE(spin->value(), row == V::UpperDurationRow ? 0 : 30);
    spin->setValue(value);
    QVERIFY(CommitWithReturn(spin));

    QByteArray expected = image;
    // Humidity is channel 1, so its durations lie at 152 + 16 + 8 = 176 for the upper and 180 for
    // the lower.
    expected.replace(152 + 16 + (row == V::UpperDurationRow ? 8 : 12), 4, LeUint32(uint32_t(stored)));
    QCOMPARE(ImageOf(head), expected);
    QCOMPARE(item->text(1), shown);
    // The display role carries the phrase or the minutes text, while the edit role must still give
    // the plain number, including 0 behind the "no check" phrase.
    QCOMPARE(item->data(1, Qt::EditRole).toInt(), stored);
}

void TestStoreAlarmGroups::outOfRangeOpensClampedAndIsKept()
{
    // Values the instrument holds beyond the editors' ranges open clamped;
    // committing without a change stores nothing, so they stay.
    TViolationChannel channels[2];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Every field of the temperature channel is out of range: 100 is above 70, NaN has no order at
    // all, 500 is above 120 and -7 is below 0. NaN is expected to open at the lower limit, -40.
    LoadImage(channels[0], ChannelImage(100.0f, nan, 500, -7));
    LoadImage(channels[1], ChannelImage(80.0f, 20.0f, 0, 0));
    TTestTree tree;
    tree.List(new TQivViolationSettingsItem(channels, nullptr, false, &tree, tree.delegate));
    ShowTree(tree);
    QTreeWidgetItem* temperature = tree.topLevelItem(0)->child(0);

    const struct {
        int row;
        double opened;
    } cases[] = {
        {V::UpperThresholdRow, 70.0},
        {V::LowerThresholdRow, -40.0},
        {V::UpperDurationRow, 120.0},
        {V::LowerDurationRow, 0.0},
    };
    for (const auto& c : cases) {
        QTreeWidgetItem* item = temperature->child(c.row);
        tree.setCurrentItem(item, 1);
        tree.editItem(item, 1);
        // Threshold and duration rows use different editor classes, so the search goes by their
        // common base. Editors are direct children of the viewport, and finding exactly one also
        // proves that the previous row's editor has gone.
        const auto spins = tree.viewport()->findChildren<QAbstractSpinBox*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(spins.size(), 1);
        const double opened = qobject_cast<TDoubleSpinBox*>(spins.first())
            ? qobject_cast<TDoubleSpinBox*>(spins.first())->value()
            : double(qobject_cast<TDurationSpinBox*>(spins.first())->value());
        QCOMPARE(opened, c.opened);
        QVERIFY(CommitWithReturn(spins.first()));
    }
    // Had a commit written back what the editor showed, 70, -40, 120 and 0 would stand here.
    // Comparing bytes also lets the NaN match, which a float comparison never would.
    QCOMPARE(ImageOf(channels[0]), ChannelImage(100.0f, nan, 500, -7));
    QCOMPARE(ImageOf(channels[1]), ChannelImage(80.0f, 20.0f, 0, 0));
}

void TestStoreAlarmGroups::alarmErrorAndReset()
{
    // The tree lists only the alarm group; an error still takes every
    // channel row out of editing, and the next reset brings them back.
    TViolationChannel channels[3];
    LoadImage(channels[0], ChannelImage(30.0f, -10.0f, 15, 0));
    LoadImage(channels[1], ChannelImage(80.0f, 20.0f, 0, 30));
    LoadImage(channels[2], ChannelImage(1500.0f, 400.0f, 5, 120));
    TTestTree tree;
    tree.List(new TQivViolationSettingsItem(nullptr, channels, true, &tree, tree.delegate));
    ShowTree(tree);
    QTreeWidgetItem* node = tree.topLevelItem(0);

    tree.ShowError(QStringLiteral("Ошибка связи"));
    QCOMPARE(node->text(1), QStringLiteral("Ошибка связи"));
    // The group's own row carries the error text and stays enabled; only the value rows under the
    // channels are expected to be disabled.
    QVERIFY(!node->isDisabled());
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            QVERIFY(node->child(c)->child(r)->isDisabled());
    tree.setCurrentItem(node->child(0)->child(V::UpperThresholdRow), 1);
    // Must be announced before the call that causes it. The view prints this warning when asked to
    // edit a disabled row, and the test fails if the warning does not appear, so it is itself a
    // check that editing was refused.
    QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
    tree.editItem(node->child(0)->child(V::UpperThresholdRow), 1);
    QVERIFY(tree.viewport()->findChildren<TDoubleSpinBox*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());

    tree.ResetState();
    QVERIFY(node->text(1).isEmpty());
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r) {
            QVERIFY(!node->child(c)->child(r)->isDisabled());
            QVERIFY(node->child(c)->child(r)->flags() & Qt::ItemIsEditable);
        }
    QVERIFY(OpenEditor<TDoubleSpinBox>(tree, node->child(2)->child(V::LowerThresholdRow)));
}

// Calls the groups' editor functions directly with widgets of an unsuitable class. They must
// return false and leave the record alone, for every row of the store group and of each channel
// group.
void TestStoreAlarmGroups::wrongEditorClassIsRefused()
{
    TLoggerHead head;
    LoadImage(head, TStoreFields().Image() + ChannelsImage());
    TTestTree tree;
    auto* store = tree.Add(new TQivStoreSettingsItem(&head.store, true, true, true, &tree));
    auto* alarms = tree.List(new TQivViolationSettingsItem(nullptr, head.channels, true, &tree, tree.delegate));
    tree.Refresh();
    const QByteArray before = ImageOf(head);

    QList<QPair<TSettingsItemsGroup*, QTreeWidgetItem*>> groups = {{store, tree.topLevelItem(0)}};
    // Relies on Channels() running in the same order as the child nodes, so that each group is
    // paired with its own rows. IsOwnIndex below would fail on a mismatch.
    for (int c = 0; c < alarms->Channels().size(); ++c)
        groups.append({alarms->Channels().at(c), tree.topLevelItem(1)->child(c)});
    QLabel stranger;
    TSpinBox plainSpin; // neither a threshold nor a duration editor
    for (const auto& [group, node] : groups) {
        for (int r = 0; r < node->childCount(); ++r) {
            const QModelIndex index = tree.indexFromItem(node->child(r), 1);
            QVERIFY(group->IsOwnIndex(index));
            QVERIFY2(!group->SetEditorData(&stranger, index), qPrintable(node->child(r)->text(0)));
            QVERIFY2(!group->SetModelData(&stranger, tree.model(), index), qPrintable(node->child(r)->text(0)));
            // The store group is left out because its record period row is edited with a TSpinBox,
            // so there the widget would be a proper editor.
            if (group != store)
                QVERIFY(!group->SetModelData(&plainSpin, tree.model(), index));
        }
    }
    QCOMPARE(ImageOf(head), before);
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because a Q_OBJECT class defined in a .cpp file has its generated code compiled in that same
// file.
QTEST_MAIN(TestStoreAlarmGroups)
#include "tst_storealarmgroups.moc"

/*
 * Drives a TBtDevicesdataItems group from memory and checks the tree rows it fills. A test builds
 * a fresh TRig, writes a device record (address and name) and a 40-byte sensor image into one of
 * 30 rows, calls UpdateView and then reads texts, flags and visibility from the tree. The group is
 * given pointers to the rig's list and table once, at construction, so a later write to either
 * shows up at the next UpdateView and not before. Several tests update twice on the same rig to
 * see what a change of data keeps, hides or relabels.
 */
#include <QtTest/QtTest>

#include <QIcon>
#include <QLocale>
#include <QTreeWidget>

#include <cstring>
#include <memory>

#include "BtModelNames.h"
#include "app/Resources.h"
#include "settings/items/TBtDevicesdataItem.h"
#include "settings/items/TBtDevicesdataItems.h"
#include "settings/records/TBtDevicesList.h"
#include "support/MemoryImage.h"
#include "support/TimeZoneInUse.h"

namespace {

// One sensor's 40-byte record of the sensor table as the monitor page holds
// it: register r at bytes 2r..2r+1, a 32-bit value of registers r (low half)
// and r+1 at byte 2r, all little-endian.
class TSensorImage
{
public:
    // 40 bytes are registers 0 to 19. A register that is not set reads as 0, which is a valid
    // reading for temperature and not the 0xFFFF error marker.
    TSensorImage() : bytes(40, '\0') {}

    // r must be 0 to 19, as nothing checks it. 235 (0x00EB) at r = 0 is stored as EB 00. Returning
    // the image lets calls be chained, and a later call for the same register wins, which is how
    // tests override one value of Sensor().
    TSensorImage& Reg(int r, uint16_t value)
    {
        bytes[2 * r] = char(value & 0xFF);
        bytes[2 * r + 1] = char(value >> 8);
        return *this;
    }
    // Takes two registers, so r may be at most 18. The replacement has the same length as the part
    // it replaces, which keeps the record at 40 bytes.
    TSensorImage& Reg32(int r, uint32_t value)
    {
        bytes.replace(2 * r, 4, LeUint32(value));
        return *this;
    }
    // Fills registers 8 to 10, just below Type at 11. The argument must be exactly six bytes, or
    // the later registers would shift.
    TSensorImage& Bytes16(const QByteArray& six)
    {
        bytes.replace(16, 6, six);
        return *this;
    }

    QByteArray bytes;
};

// Register numbers within one sensor's record. 13 and 19 are absent because Serial and Updated are
// 32-bit and also take the register after them; 8 to 10 are written through Bytes16.
enum Reg { Temperature = 0, Humidity = 1, Third = 2, Pm1 = 3, Pm25 = 4, Pm10 = 5, Battery = 6, Signal = 7,
           Type = 11, Serial = 12, Period = 14, Silence = 15, DeviceType = 16, Cloud = 17, Updated = 18 };

// A sensor with readings in every register and a plausible state.
TSensorImage Sensor(uint16_t type)
{
    TSensorImage s;
    // Temperature, humidity and the three Pm values are in tenths, so 235 shows as " 23.5" and 11
    // as "  1.1". Third is a whole number and shows as "800".
    s.Reg(Temperature, 235).Reg(Humidity, 456).Reg(Third, 800).Reg(Pm1, 11).Reg(Pm25, 25).Reg(Pm10, 100);
    s.Reg(Battery, 87).Reg(Signal, uint16_t(-75)).Reg(Type, type).Reg32(Serial, 123456);
    // With DeviceType at 0xFFFF a sensor of type 0 has no type number to show;
    // identifierOnlySensor relies on that. 1700000000 is 14.11.2023 22:13 UTC.
    s.Reg(Period, 30).Reg(Silence, 4).Reg(DeviceType, 0xFFFF).Reg(Cloud, 1).Reg32(Updated, 1700000000u);
    s.Bytes16(QByteArray::fromHex("a1b2c3d4e5f6"));
    return s;
}

// Lays out 6 address bytes, up to 22 name bytes and zeros up to 36. A full 22-byte name still
// leaves 8 zero bytes after it. mac must be six bytes long for the name to start at byte 6.
QByteArray DeviceRecord(const QByteArray& mac, const QByteArray& name)
{
    QByteArray record = mac + name.left(22);
    record.append(QByteArray(36 - record.size(), '\0'));
    return record;
}

// The group under test together with the data it reads and the tree it fills. The group is created
// in the constructor body, when the members whose addresses it takes already exist.
struct TRig
{
    TRig()
    {
        // An all-zero address marks an unused row, so a new rig has no devices.
        std::memset(&list, 0, sizeof list);
        // 30 rows of 40 bytes. The 0xFF fill makes each Type register 0xFFFF, which means no data,
        // until SetSensor writes the row.
        table.fill(char(0xFF), 1200);
        tree.setColumnCount(4);
        // The group gets the raw address of the table's buffer. The table must not be resized,
        // reassigned or written while a copy shares it, since the buffer could then move and leave
        // the group reading the old one.
        group = new TBtDevicesdataItems(&list, reinterpret_cast<const uint8_t*>(table.constData()), &names, &tree);
    }

    void SetDevice(int row, const QByteArray& mac, const QByteArray& name)
    {
        const QByteArray record = DeviceRecord(mac, name);
        std::memcpy(&list.devices[row], record.constData(), 36);
    }
    // Replaces 40 bytes by 40, so the buffer keeps its size and its place, and the pointer given
    // to the group stays valid.
    void SetSensor(int row, const TSensorImage& sensor) { table.replace(40 * row, 40, sensor.bytes); }

    QTreeWidgetItem* Node() const { return tree.topLevelItem(0); }
    // Children follow the table's rows, 0 to 29. Under each row, child 0 holds the readings, 1 the
    // device information and 2 the state. An index out of range gives a null item, and the next
    // call on it crashes instead of failing the test.
    QTreeWidgetItem* Item(int row) const { return Node()->child(row); }
    QTreeWidgetItem* Readings(int row) const { return Item(row)->child(0); }
    QTreeWidgetItem* Channel(int row, int k) const { return Readings(row)->child(k); }
    QTreeWidgetItem* Info(int row, int k) const { return Item(row)->child(1)->child(k); }
    QTreeWidgetItem* State(int row, int k) const { return Item(row)->child(2)->child(k); }

    // Looks at each channel's own hidden flag. A channel under a hidden parent still counts as
    // visible if it was not hidden itself.
    QList<int> VisibleChannels(int row) const
    {
        QList<int> visible;
        for (int k = 0; k < 8; ++k)
            if (!Channel(row, k)->isHidden())
                visible << k;
        return visible;
    }

    QStringList names = BtModelNames();
    TBtDevicesList list;
    QByteArray table;
    QTreeWidget tree;
    TBtDevicesdataItems* group;
};

// Any address that is not all zeros will do; it just makes the row count as used.
const QByteArray SomeMac = QByteArray::fromHex("010203040506");

} // namespace

class TestBtSensorGroups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void structure();
    void rowsWithoutAddressStayHidden();
    void titles_data();
    void titles();
    void sensorWithoutData();

    void temperature_data();
    void temperature();
    void registerAddresses_data();
    void registerAddresses();
    void rowsOfType_data();
    void rowsOfType();
    void zeroCarbonDioxideIsAnError();
    void discreteInput_data();
    void discreteInput();
    void wholeDegreeSensors_data();
    void wholeDegreeSensors();
    void identifierOnlySensor();

    void state();
    void updateTimeKeptWhenMissing();
    void updateTimeIsUtcInAnyZone_data();
    void updateTimeIsUtcInAnyZone();
};

// QtTest runs this once, before the tests. Russian uses a decimal comma, so a reading formatted
// through the default locale would come out as "23,5" and fail against " 23.5".
void TestBtSensorGroups::initTestCase()
{
    InitResources();
    // The readings are formatted the same in every locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

// The 30 rows and their sub-rows must exist right after construction, before any update. The top
// node stays hidden until the first UpdateView, which shows and expands it even with no device in
// the list.
void TestBtSensorGroups::structure()
{
    TRig rig;
    QCOMPARE(rig.tree.topLevelItemCount(), 1);
    QCOMPARE(rig.Node()->text(0), QString("Мониторинг данных"));
    QVERIFY(rig.Node()->isHidden());
    QCOMPARE(rig.Node()->childCount(), 30);
    QCOMPARE(rig.group->Items().size(), 30);
    const QStringList subNodes{"Показания прибора", "Информация о приборе", "Состояние прибора"};
    const QList<int> rowCounts{8, 4, 6};
    for (int n = 0; n < 3; ++n) {
        QCOMPARE(rig.Item(0)->child(n)->text(0), subNodes[n]);
        QCOMPARE(rig.Item(0)->child(n)->childCount(), rowCounts[n]);
    }
    QCOMPARE(rig.Info(0, 0)->text(0), QString("Mac-адрес устройства"));
    QCOMPARE(rig.State(0, 5)->text(0), QString("Состояние передачи данных в облако"));

    rig.group->UpdateView();
    QVERIFY(!rig.Node()->isHidden());
    QVERIFY(rig.Node()->isExpanded());
}

// Row 0 has good data but no address and must stay hidden, while row 3 has both and is shown.
void TestBtSensorGroups::rowsWithoutAddressStayHidden()
{
    TRig rig;
    rig.SetDevice(3, SomeMac, "Vesk-1,16");
    // Data in the table for rows without an address do not matter.
    rig.SetSensor(0, Sensor(1));
    rig.SetSensor(3, Sensor(3));
    rig.group->UpdateView();
    for (int i = 0; i < 30; ++i)
        QCOMPARE(rig.Item(i)->isHidden(), i != 3);

    // Clears the address alone. Name and sensor data are still there, so the row can be hidden
    // again only on account of the address.
    std::memset(rig.list.devices[3].mac, 0, 6);
    rig.group->UpdateView();
    QVERIFY(rig.Item(3)->isHidden());
}

// The title is the part of the name before the comma if it is a known model, otherwise
// "Неизвестно", followed by the zero-based row. The 22-byte name has neither a comma nor a zero
// byte inside its field.
void TestBtSensorGroups::titles_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("first row") << 0 << QByteArray("Dalmor-WS-HT,10") << "Dalmor-WS-HT (прибор №0)";
    QTest::newRow("last row") << 29 << QByteArray("Dalmor-WS-HTCPm10,15") << "Dalmor-WS-HTCPm10 (прибор №29)";
    QTest::newRow("no model") << 5 << QByteArray("Thermo,3") << "Неизвестно (прибор №5)";
    QTest::newRow("name filling its field") << 6 << QByteArray(22, 'Z') << "Неизвестно (прибор №6)";
}

void TestBtSensorGroups::titles()
{
    QFETCH(int, row);
    QFETCH(QByteArray, name);
    QFETCH(QString, title);
    TRig rig;
    rig.SetDevice(row, SomeMac, name);
    // The sensor type is 3 for each name here, so a title taken from the type instead of the name
    // would fail.
    rig.SetSensor(row, Sensor(3));
    rig.group->UpdateView();
    QCOMPARE(rig.Item(row)->text(0), title);
}

void TestBtSensorGroups::sensorWithoutData()
{
    TRig rig;
    rig.SetDevice(2, SomeMac, "Vesk-4,29");
    rig.SetSensor(2, Sensor(3));
    rig.group->UpdateView();
    QCOMPARE(rig.Item(2)->text(1), QString("на связи"));
    QCOMPARE(rig.Channel(2, 0)->text(1), QString(" 23.5"));
    // Expanded by hand, so that the collapse checked below is a real change.
    rig.Item(2)->setExpanded(true);

    // 100 would show as " 10.0". The value must stay " 23.5", which proves that a row without data
    // is not refreshed.
    rig.SetSensor(2, TSensorImage().Reg(Type, 0xFFFF).Reg(Temperature, 100));
    rig.group->UpdateView();
    QVERIFY(!rig.Item(2)->isHidden());
    QCOMPARE(rig.Item(2)->text(0), QString("Vesk-4 (прибор №2)"));
    QCOMPARE(rig.Item(2)->text(1), QString("нет данных"));
    QVERIFY(!rig.Item(2)->icon(1).isNull());
    QVERIFY(!rig.Item(2)->isExpanded());
    for (int n = 0; n < 3; ++n) {
        QVERIFY(rig.Item(2)->child(n)->isHidden());
        QCOMPARE(rig.Item(2)->child(n)->flags(), Qt::NoItemFlags);
    }
    // The rows keep what they showed.
    QCOMPARE(rig.Channel(2, 0)->text(1), QString(" 23.5"));
}

// Raw values are signed tenths, padded on the left to five characters; longer ones are not cut.
// 0xFF9C is -100 and gives "-10.0". The markers are tested before conversion: as numbers, 0xFFFF
// would be -0.1 and 0xF334 would be -327.6.
void TestBtSensorGroups::temperature_data()
{
    QTest::addColumn<uint16_t>("raw");
    QTest::addColumn<QString>("shown");
    QTest::newRow("positive") << uint16_t(0x00EB) << " 23.5";
    QTest::newRow("negative") << uint16_t(0xFF9C) << "-10.0";
    QTest::newRow("zero") << uint16_t(0) << "  0.0";
    QTest::newRow("widest") << uint16_t(0x7FFF) << "3276.7";
    QTest::newRow("most negative") << uint16_t(0x8000) << "-3276.8";
    QTest::newRow("error marker") << uint16_t(0xFFFF) << "Ошибка";
    QTest::newRow("second error marker") << uint16_t(0xF334) << "Ошибка";
}

void TestBtSensorGroups::temperature()
{
    QFETCH(uint16_t, raw);
    QFETCH(QString, shown);
    TRig rig;
    rig.SetDevice(0, SomeMac, "Dalmor-WS-HTCPm,15");
    // Channels 0, 1 and 4 read registers 0, 1 and 4, and type 8 shows all three, so one raw value
    // checks the same formatting in three places.
    rig.SetSensor(0, Sensor(8).Reg(Temperature, raw).Reg(Humidity, raw).Reg(Pm25, raw));
    rig.group->UpdateView();
    for (int k : {0, 1, 4}) {
        QTreeWidgetItem* row = rig.Channel(0, k);
        QCOMPARE(row->text(1), shown);
        // An error keeps the row with its type and address.
        QVERIFY(!row->isHidden());
        QCOMPARE(row->text(2), QString("INT16D10"));
        QVERIFY(row->font(0).italic());
        QCOMPARE(row->font(1).weight(), QFont::Bold);
    }
}

void TestBtSensorGroups::registerAddresses_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("row 0") << 0;
    QTest::newRow("row 1") << 1;
    QTest::newRow("row 29") << 29;
}

void TestBtSensorGroups::registerAddresses()
{
    QFETCH(int, row);
    TRig rig;
    rig.SetDevice(row, SomeMac, "Dalmor-WS-HTCPm,15");
    rig.SetSensor(row, Sensor(8));
    rig.group->UpdateView();
    // Channels 2, 6 and 7 share register 2 (Third). The address is 20 registers per row plus the
    // source, so row 29, channel 5 gives 585. Type 8 hides channels 6 and 7, yet they are filled
    // too: 800 is "Да" for the discrete input, as it is not zero, and "800" for the light level.
    const int sources[8] = {0, 1, 2, 3, 4, 5, 2, 2};
    const QString types[8] = {"INT16D10", "INT16D10", "INT16", "INT16D10", "INT16D10", "INT16D10", "INT16", "INT16"};
    for (int k = 0; k < 8; ++k) {
        QCOMPARE(rig.Channel(row, k)->text(3), QString::number(20 * row + sources[k]));
        QCOMPARE(rig.Channel(row, k)->text(2), types[k]);
    }
    const QStringList values{" 23.5", " 45.6", "800", "  1.1", "  2.5", " 10.0", "Да", "800"};
    for (int k = 0; k < 8; ++k)
        QCOMPARE(rig.Channel(row, k)->text(1), values[k]);
}

void TestBtSensorGroups::rowsOfType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("visible");
    QTest::addColumn<QString>("typeName");
    const QStringList names = BtModelNames();
    // Each entry pairs sensor types with the channels they show. Types 16, 17, 18, 20 and 100 show
    // none.
    const QList<QPair<QList<int>, QList<int>>> table{
        {{1, 14}, {0}},
        {{2, 10}, {0}},
        {{3, 9, 11, 12, 15}, {0, 1}},
        {{4}, {0, 7}},
        {{5}, {0, 1, 2}},
        {{6, 7, 13}, {6}},
        {{8}, {0, 1, 2, 3, 4, 5}},
        {{16, 17, 18, 20, 100}, {}},
    };
    for (const auto& entry : table)
        for (int type : entry.first)
            QTest::addRow("type %d", type) << type << entry.second << names[type % 19];
}

// Type 0 shows all eight channels under generic labels. The second update must therefore hide the
// channels this type lacks and restore their labels, rather than find them right from the start.
void TestBtSensorGroups::rowsOfType()
{
    QFETCH(int, type);
    QFETCH(QList<int>, visible);
    QFETCH(QString, typeName);
    TRig rig;
    rig.SetDevice(4, SomeMac, "Dalmor-WS-T,8");
    // Start from an identifier-only sensor so every row has been shown.
    rig.SetSensor(4, Sensor(0));
    rig.group->UpdateView();
    rig.SetSensor(4, Sensor(uint16_t(type)));
    rig.group->UpdateView();
    QCOMPARE(rig.VisibleChannels(4), visible);
    QCOMPARE(rig.Info(4, 2)->text(1), typeName);
    QVERIFY(!rig.Info(4, 2)->isHidden());
    QCOMPARE(rig.Info(4, 0)->text(1), QString("A1:B2:C3:D4:E5:F6"));
    QVERIFY(!rig.Info(4, 0)->isHidden());
    QVERIFY(rig.Info(4, 1)->isHidden());
    QCOMPARE(rig.Channel(4, 0)->text(0), QString("Температура, °C"));
    QCOMPARE(rig.Channel(4, 7)->text(0), QString("Освещённость, lux"));
    QCOMPARE(rig.Item(4)->text(1), QString("на связи"));
}

// Zero is an error for channel 2, unlike temperature, where it is "  0.0", and the discrete input,
// where it is "Нет". The error stays in its own channel: the temperature is still shown.
void TestBtSensorGroups::zeroCarbonDioxideIsAnError()
{
    TRig rig;
    rig.SetDevice(0, SomeMac, "Dalmor-WS-HTC,12");
    rig.SetSensor(0, Sensor(5).Reg(Third, 0));
    rig.group->UpdateView();
    QCOMPARE(rig.Channel(0, 2)->text(1), QString("Ошибка"));
    QCOMPARE(rig.Channel(0, 2)->text(2), QString("INT16"));
    QCOMPARE(rig.Channel(0, 0)->text(1), QString(" 23.5"));
}

void TestBtSensorGroups::discreteInput_data()
{
    QTest::addColumn<uint16_t>("raw");
    QTest::addColumn<QString>("shown");
    QTest::newRow("on") << uint16_t(1) << "Да";
    QTest::newRow("off") << uint16_t(0) << "Нет";
    QTest::newRow("error") << uint16_t(0xF334) << "Ошибка";
}

void TestBtSensorGroups::discreteInput()
{
    QFETCH(uint16_t, raw);
    QFETCH(QString, shown);
    TRig rig;
    rig.SetDevice(1, SomeMac, "Dalmor-WS-L,13");
    rig.SetSensor(1, Sensor(6).Reg(Third, raw));
    rig.group->UpdateView();
    QCOMPARE(rig.VisibleChannels(1), QList<int>{6});
    QCOMPARE(rig.Channel(1, 6)->text(0), QString("Дискретный вход"));
    QCOMPARE(rig.Channel(1, 6)->text(1), shown);
}

// Types 2 and 10 take the temperature from Third as a whole signed number without padding: 350
// gives "350", and 0xFFD6 gives "-42".
void TestBtSensorGroups::wholeDegreeSensors_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint16_t>("third");
    QTest::addColumn<QString>("shown");
    QTest::newRow("type 2") << 2 << uint16_t(350) << "350";
    QTest::newRow("type 10 below zero") << 10 << uint16_t(-42) << "-42";
    QTest::newRow("type 2 error") << 2 << uint16_t(0xFFFF) << "Ошибка";
}

void TestBtSensorGroups::wholeDegreeSensors()
{
    QFETCH(int, type);
    QFETCH(uint16_t, third);
    QFETCH(QString, shown);
    TRig rig;
    rig.SetDevice(2, SomeMac, "Dalmor-WS-K,9");
    // Temperature holds the error marker, so reading the usual register would show "Ошибка". The
    // expected address 42 is 20 * 2 + 2, the register of Third.
    rig.SetSensor(2, Sensor(uint16_t(type)).Reg(Temperature, 0xFFFF).Reg(Third, third));
    rig.group->UpdateView();
    QCOMPARE(rig.VisibleChannels(2), QList<int>{0});
    QCOMPARE(rig.Channel(2, 0)->text(1), shown);
    QCOMPARE(rig.Channel(2, 0)->text(2), QString("INT16"));
    QCOMPARE(rig.Channel(2, 0)->text(3), QString("42"));
}

// A sensor of type 0 is shown by its identifier in place of the address and model name, and its
// channels get numbered labels.
void TestBtSensorGroups::identifierOnlySensor()
{
    TRig rig;
    rig.SetDevice(0, SomeMac, "Vesk-1,16");
    TSensorImage sensor = Sensor(0);
    // Letters and digits are shown as they are, other bytes as two lowercase hex digits in angle
    // brackets. 0x2F is printable but comes just before '0', so it tests the edge of the digit
    // range. The bytes are joined one by one because in a literal "\x019" the 9 would become part
    // of the escape.
    sensor.Bytes16(QByteArray("AB") + char(0x01) + "9" + char(0x2F) + "z");
    rig.SetSensor(0, sensor);
    rig.group->UpdateView();
    QCOMPARE(rig.Info(0, 1)->text(1), QString("AB<01>9<2f>z"));
    QVERIFY(!rig.Info(0, 1)->isHidden());
    QVERIFY(rig.Info(0, 0)->isHidden());
    QVERIFY(rig.Info(0, 2)->isHidden());
    QCOMPARE(rig.VisibleChannels(0), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (int k = 0; k < 8; ++k)
        QCOMPARE(rig.Channel(0, k)->text(0), QString("Канал данных %1").arg(k + 1));

    // Once DeviceType is not 0xFFFF, the type row appears with the plain number. Reg changes
    // sensor itself, not a copy.
    rig.SetSensor(0, sensor.Reg(DeviceType, 37));
    rig.group->UpdateView();
    QVERIFY(!rig.Info(0, 2)->isHidden());
    QCOMPARE(rig.Info(0, 2)->text(1), QString("37"));

    // Becoming a known model brings the model's labels back.
    rig.SetSensor(0, Sensor(1));
    rig.group->UpdateView();
    QCOMPARE(rig.Channel(0, 0)->text(0), QString("Температура, °C"));
    QVERIFY(rig.Info(0, 1)->isHidden());
}

// Covers signed against unsigned. Battery and signal are signed, and 0xFFFF is -1 here, not an
// error. Period is unsigned up to 65535, and the serial number exceeds the signed 32-bit range.
// Cloud code 9 is taken modulo 8 and gives text 1, "Успешно".
void TestBtSensorGroups::state()
{
    TRig rig;
    rig.SetDevice(0, SomeMac, "Vesk-1,16");
    rig.SetSensor(0, Sensor(9).Reg(Battery, 0xFFFF).Reg(Signal, 0xFFB5).Reg32(Serial, 0xA1B2C3D4u)
                          .Reg(Period, 65535).Reg(Silence, 0).Reg(Cloud, 9));
    rig.group->UpdateView();
    QCOMPARE(rig.Info(0, 3)->text(1), QString("2712847316"));
    QCOMPARE(rig.State(0, 0)->text(1), QString("-1"));
    QCOMPARE(rig.State(0, 1)->text(1), QString("-75"));
    QCOMPARE(rig.State(0, 2)->text(1), QString("14.11.2023 22:13"));
    QCOMPARE(rig.State(0, 3)->text(1), QString("65535"));
    QCOMPARE(rig.State(0, 4)->text(1), QString("0"));
    QCOMPARE(rig.State(0, 5)->text(1), QString("Успешно"));

    const QStringList clouds{"В процессе", "Успешно", "Ошибка", "Соединение сброшено", "Таймаут соединения",
                             "Ошибка при получении адреса(ошибка DNS)", "Нет связи", ""};
    for (int c = 0; c < 8; ++c) {
        // 800 is a multiple of 8, so codes 800 to 807 must give texts 0 to 7. The last one is
        // empty.
        rig.SetSensor(0, Sensor(9).Reg(Cloud, uint16_t(c + 8 * 100)));
        rig.group->UpdateView();
        QCOMPARE(rig.State(0, 5)->text(1), clouds[c]);
    }
}

// Zero is a real time and shows the start of 1970. 0xFFFFFFFF means no time, and the row then
// keeps its previous text.
void TestBtSensorGroups::updateTimeKeptWhenMissing()
{
    TRig rig;
    rig.SetDevice(0, SomeMac, "Vesk-1,16");
    rig.SetSensor(0, Sensor(9).Reg32(Updated, 0));
    rig.group->UpdateView();
    QCOMPARE(rig.State(0, 2)->text(1), QString("01.01.1970 00:00"));
    rig.SetSensor(0, Sensor(9).Reg32(Updated, 0xFFFFFFFFu));
    rig.group->UpdateView();
    QCOMPARE(rig.State(0, 2)->text(1), QString("01.01.1970 00:00"));
}

// The times are picked so that the local date differs from the UTC date: across a leap day, a
// year's end and, with a half-hour offset, an ordinary midnight.
void TestBtSensorGroups::updateTimeIsUtcInAnyZone_data()
{
    QTest::addColumn<int>("offset"); // the zone's seconds ahead of UTC
    QTest::addColumn<uint>("time");
    QTest::addColumn<QString>("shown");

    // 29.02.2024 14:30, there.
    QTest::newRow("UTC-10") << -36000 << 1709253000u << QString("01.03.2024 00:30");
    // 01.01.2024 11:45, there.
    QTest::newRow("UTC+12") << 43200 << 1704066300u << QString("31.12.2023 23:45");
    // 15.11.2023 03:43, there.
    QTest::newRow("UTC+05:30") << 19800 << 1700000000u << QString("14.11.2023 22:13");
}

void TestBtSensorGroups::updateTimeIsUtcInAnyZone()
{
    QFETCH(int, offset);
    QFETCH(uint, time);
    QFETCH(QString, shown);
    // Created before the rig and in scope to the end of the test, so UpdateView runs while this
    // zone is in use.
    const TTimeZoneInUse zone(offset);
    // Local time must really be away from UTC here, or the row could show
    // it and still pass.
    QVERIFY(zone.ShowsAwayFromUtc(time));

    TRig rig;
    rig.SetDevice(0, SomeMac, "Vesk-1,16");
    rig.SetSensor(0, Sensor(9).Reg32(Updated, time));
    rig.group->UpdateView();
    QCOMPARE(rig.State(0, 2)->text(1), shown);
}

// QTEST_MAIN supplies the application object that the tree widget needs. The .moc include below it
// is required because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestBtSensorGroups)
#include "tst_btsensorgroups.moc"

/*
 * Tests how a tree widget shows Modbus results polled by a gateway: a settings block says which
 * slaves and requests exist, and a monitor image holds their raw answers. Most tests build a
 * TFixture, write slave ids, request specifications and result bytes into its two buffers, call
 * UpdateView() and compare the texts, visibility and flags of the tree rows. The group under test
 * works directly on those buffers, so a change to them shows only after the next UpdateView().
 * That call also builds the request and value rows, so it has to come before any access to them.
 */
#include <QtTest/QtTest>

#include <QtWidgets/QTreeWidget>

#include <cstring>
#include <vector>

#include "RsModelNames.h"
#include "settings/Cp1251.h"
#include "settings/items/TDevicesdataItem.h"
#include "settings/items/TOnereqdataItem.h"
#include "settings/items/TRsDevicesdataItems.h"
#include "settings/records/TRsDevice.h"
#include "settings/records/TSpecification.h"
#include "support/TimeZoneInUse.h"

namespace {

// The part of the gateway's settings block the groups read: the device list
// with the three specifications right behind it.
#pragma pack(push, 1)
struct alignas(4) TDevicesAndSpecs
{
    // The order of the two members matters: the group is given only the address of the device list
    // and finds the specifications by their position behind it.
    TRsDevice devices[TRsDevice::ListSize];
    TSpecification specs[3];
};
#pragma pack(pop)
// The three specifications take 124 bytes each, 372 in all. Padding between the arrays would shift
// every specification the group reads.
static_assert(sizeof(TDevicesAndSpecs) == 720 + 372, "device list and specifications without gaps");

// Thirty slaves with 128 bytes each.
constexpr int kImageSize = 3840;

// Byte offset of a request's result in the image. A slave's 128 bytes are an 8-byte state header
// and five results of 24 bytes, each a 4-byte status followed by 20 data bytes, which are five
// 32-bit groups. Device 29, request 4 gives 3712 + 8 + 96 = 3816, and 3816 + 24 = 3840 is exactly
// the image size. Neither argument is checked.
int ResultOffset(int device, int request)
{
    return 128 * device + 8 + 24 * request;
}

// The monitor image as the page's buffer holds it after a read, in a heap
// block of exactly its size so that a read past its end is caught.
struct TImage
{
    // The size must stay as it is once a group has been built on data(), since a reallocation
    // would leave the group with a stale pointer.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kImageSize, 0);

    // Copies in the host's byte order and without a bounds check, so the offset must leave room
    // for the whole value. The memcpy keeps this valid for offsets that are not aligned for the
    // type.
    void Put32(int offset, uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }
    void Put16(int offset, uint16_t value) { std::memcpy(bytes.data() + offset, &value, 2); }
    void PutFloat(int offset, float value) { std::memcpy(bytes.data() + offset, &value, 4); }
    uint8_t* data() { return bytes.data(); }
};

// Holds the buffers, the model names and the tree together with the group built on them. The group
// receives the addresses of these members, so a fixture must stay where it was constructed and
// must not be copied. Everything in the block and the image starts as zero: no slave ids,
// specification 0 for each device, data type 0 and status 0.
struct TFixture
{
    TDevicesAndSpecs block{};
    TImage image;
    QStringList names = RsModelNames();
    QTreeWidget tree;
    TRsDevicesdataItems* group = nullptr;

    // With cloud set, titles and row labels come from the device's model; without it, the title
    // uses the specification's name and the rows are numbered.
    explicit TFixture(bool cloud = false)
    {
        // The columns are the name, the value or status, the data type and the register address.
        tree.setColumnCount(4);
        // Three different names let a title reveal which specification the device was resolved to.
        StoreCp1251Field(QStringLiteral("Датчик"), block.specs[0].deviceName);
        StoreCp1251Field(QStringLiteral("Второй"), block.specs[1].deviceName);
        StoreCp1251Field(QStringLiteral("Третий"), block.specs[2].deviceName);
        group = new TRsDevicesdataItems(block.devices, image.data(), cloud, &names, &tree);
    }

    // Addresses the request in a specification, not in a device: devices with the same spec share
    // it, so one change here affects all of them.
    TModbusRequestSpec& Request(int spec, int i) { return block.specs[spec].requests[i]; }
    TDevicesdataItem* Device(int d) const { return group->DeviceItems().at(d); }
    // Valid only between an UpdateView() and the next ClearRequestItems(). Outside that span the
    // list of request items is empty and at() has nothing to return.
    TOnereqdataItem* RequestItem(int d, int i) const { return Device(d)->RequestItems().at(i); }
    QTreeWidgetItem* ValueRow(int d, int i, int j) const { return RequestItem(d, i)->ValueRow(j); }
};

} // namespace

// Qt Test finds the tests through the private slots. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once for each table row.
class TstGwrsDataGroups : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void rowCount_data();
    void rowCount();

    void decodesValues_data();
    void decodesValues();
    void timesAreUtcInAnyZone_data();
    void timesAreUtcInAnyZone();

    void statusTexts_data();
    void statusTexts();

    void unsuccessfulRequestKeepsRows_data();
    void unsuccessfulRequestKeepsRows();

    void rowsStayInsideTheirResult_data();
    void rowsStayInsideTheirResult();

    void slaveIdDecidesVisibility();
    void clearedRowsAreRebuiltFromTheBlock();
    void namesAndLabels_data();
    void namesAndLabels();
    void deviceState();
    void buildsHiddenAndShowsOnRefresh();
};

// Qt Test calls this before each test run, including each data row. The C locale keeps number and
// date texts independent of the machine's settings.
void TstGwrsDataGroups::init()
{
    QLocale::setDefault(QLocale::c());
}

// Types 1 to 4 and the bits of type 8 give one row per count. The 32-bit types 5, 6, 7, 9 and 10
// need two registers per row, so they give half the count, rounded down. A type outside 1 to 10
// gives no rows.
void TstGwrsDataGroups::rowCount_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("count");
    QTest::addColumn<int>("rows");

    QTest::newRow("not executed") << 0 << 4u << 0;
    QTest::newRow("UINT16 x3") << 1 << 3u << 3;
    QTest::newRow("INT16 x10") << 2 << 10u << 10;
    QTest::newRow("INT16D10 x1") << 3 << 1u << 1;
    QTest::newRow("INT16D100 x7") << 4 << 7u << 7;
    QTest::newRow("UINT32 x2") << 5 << 2u << 1;
    // Three registers hold one complete pair; the third has no partner and gets no row: 3 / 2 = 1.
    QTest::newRow("INT32 x3") << 6 << 3u << 1;
    QTest::newRow("FLOAT32 x10") << 7 << 10u << 5;
    QTest::newRow("bits x10") << 8 << 10u << 10;
    QTest::newRow("bits x1") << 8 << 1u << 1;
    QTest::newRow("time x2") << 9 << 2u << 1;
    QTest::newRow("ISO time x6") << 10 << 6u << 3;
    QTest::newRow("type 11") << 11 << 2u << 0;
    QTest::newRow("negative type") << -1 << 2u << 0;
    QTest::newRow("count 0") << 1 << 0u << 0;
    // Counts the editor never writes but a gateway's block may hold: taken
    // as ten, within the request's ten rows and five data groups.
    QTest::newRow("UINT16 x12") << 1 << 12u << 10;
    QTest::newRow("bits x100") << 8 << 100u << 10;
    QTest::newRow("FLOAT32 x24") << 7 << 24u << 5;
    // The count must be limited as an unsigned number: read as signed it would be -1 and slip
    // under the limit of ten. Limited to ten registers, it leaves 10 / 2 = 5 rows.
    QTest::newRow("time x0xFFFFFFFF") << 9 << 0xFFFFFFFFu << 5;
}

void TstGwrsDataGroups::rowCount()
{
    QFETCH(int, type);
    QFETCH(uint, count);
    QFETCH(int, rows);
    TFixture f;
    f.block.devices[0].slaveId = 1;
    f.Request(0, 0).dataType = type;
    f.Request(0, 0).registerCount = count;
    f.group->UpdateView();
    QCOMPARE(f.RequestItem(0, 0)->RowCount(), rows);
}

// The data bytes are little-endian, as the image holds them. Expected addresses are register
// numbers, that is the byte offset in the image divided by two.
void TstGwrsDataGroups::decodesValues_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("count");
    QTest::addColumn<QByteArray>("data"); // the result's data bytes as the image holds them
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("addresses");

    // Words 0x1111, 0x2222 (group at +4) and 0x3333 (low half of the group at +8).
    const QByteArray words = QByteArray::fromHex("11112222" "33334444");
    // The low half of a group is the second register of the two that carry
    // it: request 2 of device 1 has its data groups at 188 and 192, that is
    // registers 94..95 and 96..97.
    QTest::newRow("UINT16 x3, device 1 request 2")
        << 1 << 2 << 1 << 3u << words
        << QStringList{QStringLiteral("4369"), QStringLiteral("8738"), QStringLiteral("13107")}
        << QStringList{QStringLiteral("UINT16"), QStringLiteral("UINT16"), QStringLiteral("UINT16")}
        << QStringList{QStringLiteral("95"), QStringLiteral("94"), QStringLiteral("97")};
    // Bytes FE FF are the word 0xFFFE, which is -2 as a signed value. The group lies at byte 8 + 4
    // = 12, so it covers registers 6 and 7, and its low half is reported as 7.
    QTest::newRow("INT16 negative") << 0 << 0 << 2 << 1u << QByteArray::fromHex("FEFF0000")
                                    << QStringList{QStringLiteral("-2")} << QStringList{QStringLiteral("INT16")}
                                    << QStringList{QStringLiteral("7")};
    // The word 0x04D2 is 1234; divided by 100 it is 12.34, shown with one decimal and a leading
    // space.
    QTest::newRow("INT16D100 1234") << 0 << 0 << 4 << 1u << QByteArray::fromHex("D2040000")
                                    << QStringList{QStringLiteral(" 12.3")}
                                    << QStringList{QStringLiteral("INT16D100")} << QStringList{QStringLiteral("7")};
    QTest::newRow("INT16D10 -5") << 0 << 0 << 3 << 1u << QByteArray::fromHex("FBFF0000")
                                 << QStringList{QStringLiteral(" -0.5")} << QStringList{QStringLiteral("INT16D10")}
                                 << QStringList{QStringLiteral("7")};
    // 0xFFFFFFFE would appear as -2 if the value passed through a signed int. A 32-bit value is
    // listed under the first of its two registers: (8 + 24 + 4) / 2 = 18.
    QTest::newRow("UINT32 above the int range")
        << 0 << 1 << 5 << 2u << QByteArray::fromHex("FEFFFFFF") << QStringList{QStringLiteral("4294967294")}
        << QStringList{QStringLiteral("UINT32")} << QStringList{QStringLiteral("18")};
    // Four registers make two values. The first group is at 256 + 8 + 96 + 4 = 364, register 182,
    // and the next one is two registers further on. The second value is 0x000F4240, which is
    // 1000000.
    QTest::newRow("INT32 x4") << 2 << 4 << 6 << 4u << QByteArray::fromHex("FEFFFFFF" "40420F00")
                              << QStringList{QStringLiteral("-2"), QStringLiteral("1000000")}
                              << QStringList{QStringLiteral("INT32"), QStringLiteral("INT32")}
                              << QStringList{QStringLiteral("182"), QStringLiteral("184")};
    QTest::newRow("FLOAT32 21.27") << 0 << 0 << 7 << 2u << QByteArray::fromHex("142EAA41")
                                   << QStringList{QStringLiteral(" 21.3")} << QStringList{QStringLiteral("FLOAT32")}
                                   << QStringList{QStringLiteral("6")};
    // 0x0A is binary 1010, so bits 1 and 3 are set. The bits share one register address and are
    // told apart by the mask, 1 shifted left by the bit number.
    QTest::newRow("bits 0..3 of the first group")
        << 0 << 0 << 8 << 4u << QByteArray::fromHex("0A000000")
        << QStringList{QStringLiteral("Нет"), QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Да")}
        << QStringList{QStringLiteral("UINT32, Бит 0"), QStringLiteral("UINT32, Бит 1"),
                       QStringLiteral("UINT32, Бит 2"), QStringLiteral("UINT32, Бит 3")}
        << QStringList{QStringLiteral("6 (маска 0x0001)"), QStringLiteral("6 (маска 0x0002)"),
                       QStringLiteral("6 (маска 0x0004)"), QStringLiteral("6 (маска 0x0008)")};
    // The bytes give 0x05F5E100, or 100000000 seconds after the start of 1970. The seconds are not
    // shown.
    QTest::newRow("time") << 0 << 0 << 9 << 2u << QByteArray::fromHex("00E1F505")
                          << QStringList{QStringLiteral("03.03.1973 09:46")}
                          << QStringList{QStringLiteral("Время Unix")} << QStringList{QStringLiteral("6")};
    // The largest 32-bit time; it only comes out as a date in 2106 when the seconds are treated as
    // unsigned.
    QTest::newRow("ISO time beyond 2038") << 0 << 0 << 10 << 2u << QByteArray::fromHex("FFFFFFFF")
                                          << QStringList{QStringLiteral("07.02.2106 06:28")}
                                          << QStringList{QStringLiteral("Время Unix")}
                                          << QStringList{QStringLiteral("6")};
}

// Writes one successful result and checks the ten value rows. The device uses specification 1, so
// the test fails if the request is looked up in specification 0, where it has no type.
void TstGwrsDataGroups::decodesValues()
{
    QFETCH(int, device);
    QFETCH(int, request);
    QFETCH(int, type);
    QFETCH(uint, count);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, values);
    QFETCH(QStringList, types);
    QFETCH(QStringList, addresses);

    TFixture f;
    f.block.devices[device].slaveId = 9;
    f.block.devices[device].spec = 1;
    f.Request(1, request).function = 4;
    f.Request(1, request).dataType = type;
    f.Request(1, request).registerCount = count;
    const int result = ResultOffset(device, request);
    // Status 0 means success, and only then are the data bytes decoded into the rows.
    f.image.Put32(result, 0);
    std::memcpy(f.image.data() + result + 4, data.constData(), size_t(data.size()));
    f.group->UpdateView();

    TOnereqdataItem* item = f.RequestItem(device, request);
    QCOMPARE(item->RequestRow()->text(1), QStringLiteral("на связи"));
    QVERIFY(item->RequestRow()->isExpanded());
    QCOMPARE(item->RequestRow()->font(0).weight(), QFont::Weight(400));
    // Ten value rows exist whatever the count is; those beyond the decoded values are hidden, not
    // removed.
    for (int j = 0; j < 10; ++j) {
        QTreeWidgetItem* row = item->ValueRow(j);
        if (j >= values.size()) {
            QVERIFY2(row->isHidden(), qPrintable(QString::number(j)));
            continue;
        }
        QVERIFY(!row->isHidden());
        QCOMPARE(row->text(1), values.at(j));
        QCOMPARE(row->text(2), types.at(j));
        QCOMPARE(row->text(3), addresses.at(j));
        QVERIFY(row->font(0).italic());
        QCOMPARE(row->font(1).weight(), QFont::Weight(700));
        // Rows can be selected but not edited.
        QCOMPARE(row->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
}

// In each row the zone's local date differs from the UTC date, so showing local time would get the
// day wrong as well as the hour. Both time types are tried ahead of UTC and behind it.
void TstGwrsDataGroups::timesAreUtcInAnyZone_data()
{
    QTest::addColumn<int>("offset"); // the zone's seconds ahead of UTC
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("time");
    QTest::addColumn<QString>("shown");

    // 29.02.2024 14:30, there.
    QTest::newRow("time, UTC-10") << -36000 << 9 << 1709253000u << QStringLiteral("01.03.2024 00:30");
    // 01.01.2024 11:45, there.
    QTest::newRow("ISO time, UTC+12") << 43200 << 10 << 1704066300u << QStringLiteral("31.12.2023 23:45");
    // 29.02.2024 08:10, there.
    QTest::newRow("time, UTC+12") << 43200 << 9 << 1709151000u << QStringLiteral("28.02.2024 20:10");
    // 31.12.2023 19:20, there.
    QTest::newRow("ISO time, UTC-10") << -36000 << 10 << 1704086400u << QStringLiteral("01.01.2024 05:20");
}

void TstGwrsDataGroups::timesAreUtcInAnyZone()
{
    QFETCH(int, offset);
    QFETCH(int, type);
    QFETCH(uint, time);
    QFETCH(QString, shown);
    // Stays in scope until the end of the test, so building, refreshing and comparing all happen
    // under this zone.
    const TTimeZoneInUse zone(offset);
    // Local time must really be away from UTC here, or the rows could show
    // it and still pass.
    QVERIFY(zone.ShowsAwayFromUtc(time));

    TFixture f;
    f.block.devices[0].slaveId = 9;
    f.Request(0, 0).function = 4;
    f.Request(0, 0).dataType = type;
    f.Request(0, 0).registerCount = 2;
    const int result = ResultOffset(0, 0);
    f.image.Put32(result, 0);
    f.image.Put32(result + 4, time);
    f.group->UpdateView();
    QCOMPARE(f.ValueRow(0, 0, 0)->text(1), shown);
}

// Codes without a text of their own, such as 7, 15 and 33, fall back to the general error text.
void TstGwrsDataGroups::statusTexts_data()
{
    QTest::addColumn<uint>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1u << QStringLiteral("Modbus Rtu: Функция не поддерживается");
    QTest::newRow("6") << 6u << QStringLiteral("Modbus Rtu: Сервер (slave) занят");
    QTest::newRow("7 has no text") << 7u << QStringLiteral("Ошибка");
    QTest::newRow("8") << 8u << QStringLiteral("Modbus Rtu: Ошибка памяти");
    QTest::newRow("11") << 11u << QStringLiteral("Шлюз: устройство не отвечает");
    QTest::newRow("15 has no text") << 15u << QStringLiteral("Ошибка");
    QTest::newRow("20") << 20u << QStringLiteral("Ошибка Tcp-сокета");
    QTest::newRow("30") << 30u << QStringLiteral("Ошибка Modbus: Неверное содержимое ответа");
    QTest::newRow("32") << 32u << QStringLiteral("Таймаут сервиса");
    QTest::newRow("33 has no text") << 33u << QStringLiteral("Ошибка");
    QTest::newRow("no result") << 0xFFFFFFFFu << QStringLiteral("Нет результата");
    // One below the value for a missing result: only 0xFFFFFFFF has that meaning, and its
    // neighbour is an ordinary unknown error.
    QTest::newRow("0xFFFFFFFE") << 0xFFFFFFFEu << QStringLiteral("Ошибка");
}

void TstGwrsDataGroups::statusTexts()
{
    QFETCH(uint, status);
    QFETCH(QString, text);
    QCOMPARE(TOnereqdataItem::StatusText(status), text);
}

// The data type is judged before the status: types 0 and 12 count as not configured whether the
// status is 0 or an error such as 4.
void TstGwrsDataGroups::unsuccessfulRequestKeepsRows_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("image filled with 0xFF") << 1 << 0xFFFFFFFFu << QStringLiteral("Нет результата");
    QTest::newRow("gateway timeout") << 1 << 22u << QStringLiteral("Таймаут");
    QTest::newRow("not configured, status 0") << 0 << 0u << QStringLiteral("запрос не настроен");
    QTest::newRow("type 12, status 0") << 12 << 0u << QStringLiteral("запрос не настроен");
    QTest::newRow("not configured wins over a status") << 0 << 4u << QStringLiteral("запрос не настроен");
}

// Refreshes the same request twice, first with a good result and then with a failed or
// unconfigured one. The second refresh must reuse the existing row items, as the pointer taken
// after the first one is still read at the end.
void TstGwrsDataGroups::unsuccessfulRequestKeepsRows()
{
    QFETCH(int, type);
    QFETCH(uint, status);
    QFETCH(QString, text);

    TFixture f;
    f.block.devices[3].slaveId = 5;
    f.Request(0, 1).dataType = 1;
    f.Request(0, 1).registerCount = 2;
    // The first word after the status is the low half of the first group, which value row 0 shows.
    // The status is still 0 from the zeroed image, so this result counts as successful.
    f.image.Put16(ResultOffset(3, 1) + 4, 77);
    f.group->UpdateView();
    QTreeWidgetItem* first = f.ValueRow(3, 1, 0);
    QCOMPARE(first->text(1), QStringLiteral("77"));

    // The next result fails: the rows keep what they showed.
    f.Request(0, 1).dataType = type;
    f.image.Put32(ResultOffset(3, 1), status);
    // Changed together with the status, so that decoding the failed result by mistake would show
    // 88 instead of 77.
    f.image.Put16(ResultOffset(3, 1) + 4, 88);
    f.group->UpdateView();
    TOnereqdataItem* item = f.RequestItem(3, 1);
    QCOMPARE(item->RequestRow()->text(1), text);
    QVERIFY(!item->RequestRow()->icon(1).isNull());
    QVERIFY(!item->RequestRow()->isExpanded());
    QCOMPARE(first->text(1), QStringLiteral("77"));
    QVERIFY(!first->isHidden());
    // With no flags left, the old value stays visible but is greyed out and cannot be selected.
    QCOMPARE(first->flags(), Qt::ItemFlags());
}

// Combines the ten valid types with counts of ten or more, so each case should fill as many rows
// as its type allows.
void TstGwrsDataGroups::rowsStayInsideTheirResult_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("count");
    for (int type = 1; type <= 10; ++type)
        for (uint count : {10u, 11u, 12u, 21u, 22u, 160u, 320u, 0x7FFFFFFFu})
            QTest::addRow("type %d count %u", type, count) << type << count;
}

// The last request of the last slave ends where the image ends: any row
// reading past its own result would leave the buffer.
void TstGwrsDataGroups::rowsStayInsideTheirResult()
{
    QFETCH(int, type);
    QFETCH(uint, count);
    TFixture f;
    f.block.devices[29].slaveId = 200;
    f.block.devices[29].spec = 2;
    f.Request(2, 4).dataType = type;
    f.Request(2, 4).registerCount = count;
    // Fills the data bytes 3820 to 3839, up to the last byte of the image. The status before them
    // stays 0, so the rows are decoded.
    std::memset(f.image.data() + ResultOffset(29, 4) + 4, 0x5A, 20);
    f.group->UpdateView();
    TOnereqdataItem* item = f.RequestItem(29, 4);
    const int rows = item->RowCount();
    // Types 5, 6, 7, 9 and 10 use up a 32-bit group per row and there are five groups, hence the
    // limit of five. The 16-bit types and the bits may use all ten rows.
    const bool wholeGroups = type >= 5 && type != 8; // one 32-bit group per row
    QVERIFY2(rows >= 1 && rows <= (wholeGroups ? 5 : 10), qPrintable(QString::number(rows)));
    for (int j = 0; j < rows; ++j) {
        QVERIFY(!item->ValueRow(j)->isHidden());
        QVERIFY(!item->ValueRow(j)->text(1).isEmpty());
    }
}

// Slave id 0 marks an unused place in the list. It only hides the device's row, and each refresh
// decides this anew, in both directions.
void TstGwrsDataGroups::slaveIdDecidesVisibility()
{
    TFixture f;
    f.block.devices[4].slaveId = 0;
    f.block.devices[5].slaveId = 12;
    f.group->UpdateView();
    QTreeWidgetItem* top = f.tree.topLevelItem(0);
    QCOMPARE(top->text(0), QStringLiteral("Мониторинг данных"));
    QCOMPARE(top->childCount(), 30);
    QVERIFY(top->child(4)->isHidden());
    QVERIFY(!top->child(5)->isHidden());
    QCOMPARE(top->child(5)->text(0), QStringLiteral("Датчик (Прибор №5, SlaveId 12)"));
    // Rows of a hidden slave are built all the same.
    QCOMPARE(f.Device(4)->RequestItems().size(), 5);
    QCOMPARE(top->child(4)->text(0), QStringLiteral("Датчик (Прибор №4, SlaveId 0)"));

    // A Slave Id given in the block shows the slave at the next refresh,
    // under the title built before.
    f.block.devices[4].slaveId = 33;
    f.group->UpdateView();
    QVERIFY(!top->child(4)->isHidden());
    // The id in the title is still 0, although the block now says 33: a refresh does not rewrite
    // the title of rows that are already built.
    QCOMPARE(top->child(4)->text(0), QStringLiteral("Датчик (Прибор №4, SlaveId 0)"));

    f.block.devices[5].slaveId = 0;
    f.group->UpdateView();
    QVERIFY(top->child(5)->isHidden());
}

void TstGwrsDataGroups::clearedRowsAreRebuiltFromTheBlock()
{
    TFixture f;
    f.block.devices[0].slaveId = 3;
    f.block.devices[0].spec = 0;
    f.Request(0, 0).dataType = 1;
    f.Request(0, 0).registerCount = 1;
    f.group->UpdateView();
    QTreeWidgetItem* deviceRow = f.tree.topLevelItem(0)->child(0);
    // Five requests and the state row after them.
    QCOMPARE(deviceRow->childCount(), 6);
    QCOMPARE(deviceRow->child(0)->text(0), QStringLiteral("Запрос №0"));
    QCOMPARE(deviceRow->child(4)->text(0), QStringLiteral("Запрос №4"));
    QCOMPARE(deviceRow->child(5)->text(0), QStringLiteral("Состояние прибора"));

    // Removes the rows below the device and hides it, but keeps the device item and its own tree
    // row. That is why deviceRow can still be used afterwards.
    f.group->ClearRequestItems();
    QCOMPARE(deviceRow->childCount(), 0);
    QVERIFY(deviceRow->isHidden());
    QVERIFY(f.Device(0)->RequestItems().isEmpty());
    QVERIFY(!f.Device(0)->StateRow());

    // A new block: another specification and Slave Id.
    f.block.devices[0].slaveId = 8;
    // 4 % 3 = 1 selects the specification named "Второй". Its requests were left at type 0, so
    // they show as not configured.
    f.block.devices[0].spec = 4; // taken modulo 3
    f.group->UpdateView();
    QCOMPARE(deviceRow->childCount(), 6);
    QVERIFY(!deviceRow->isHidden());
    // Unlike after a plain refresh, the title has the new name and id, because clearing made the
    // next UpdateView() build the rows again.
    QCOMPARE(deviceRow->text(0), QStringLiteral("Второй (Прибор №0, SlaveId 8)"));
    QCOMPARE(deviceRow->child(0)->text(1), QStringLiteral("запрос не настроен"));
}

// The expected models fit the model code minus 17: 18 is model 1, 20 is model 3 and 24 is model 7.
// Codes that lead to no known model, such as 16 and 25, are treated as model 0. Labels depend on
// both the model and the request number, and rows without a label of their own keep the numbered
// one.
void TstGwrsDataGroups::namesAndLabels_data()
{
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<uint>("modelCode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("request");
    QTest::addColumn<QStringList>("labels");

    QStringList numbered;
    for (int j = 0; j < 10; ++j)
        numbered << QStringLiteral("Параметр №%1").arg(j);

    // Model code 18 is set here too, which shows that it has no influence without the cloud.
    QTest::newRow("no cloud: specification name, numbered rows")
        << false << 18u << QStringLiteral("Датчик (Прибор №2, SlaveId 7)") << 1 << numbered;
    QTest::newRow("model 1, temperature and dew point")
        << true << 18u << QStringLiteral("ЖОР-03-RS (Прибор №2, SlaveId 7)") << 2
        << (QStringList{QStringLiteral("Температура"), QStringLiteral("Температура точки росы")} + numbered.mid(2));
    QTest::newRow("model 1, request 4 unlabelled")
        << true << 18u << QStringLiteral("ЖОР-03-RS (Прибор №2, SlaveId 7)") << 4 << numbered;
    QTest::newRow("model 3, three readings")
        << true << 20u << QStringLiteral("Dalmor-Qiv-M-RHTС (Прибор №2, SlaveId 7)") << 1
        << (QStringList{QStringLiteral("Температура"), QStringLiteral("Относительная влажность"),
                        QStringLiteral("CO2")} + numbered.mid(3));
    QTest::newRow("model 2, synchronised")
        << true << 19u << QStringLiteral("Dalmor-Qiv-M-RHT (Прибор №2, SlaveId 7)") << 4
        << (QStringList{QStringLiteral("Время синхронизированно")} + numbered.mid(1));
    QTest::newRow("model 7, device temperature")
        << true << 24u << QStringLiteral("ФИМ01-RS-V (Прибор №2, SlaveId 7)") << 4
        << (QStringList{QStringLiteral("Температура прибора")} + numbered.mid(1));
    QTest::newRow("unknown model 25 is model 0")
        << true << 25u << QStringLiteral("ВЕСК-M-RS (Прибор №2, SlaveId 7)") << 0
        << (QStringList{QStringLiteral("Серийный номер")} + numbered.mid(1));
    QTest::newRow("model code 16 is model 0")
        << true << 16u << QStringLiteral("ВЕСК-M-RS (Прибор №2, SlaveId 7)") << 1
        << (QStringList{QStringLiteral("Относительная влажность")} + numbered.mid(1));
}

void TstGwrsDataGroups::namesAndLabels()
{
    QFETCH(bool, cloud);
    QFETCH(uint, modelCode);
    QFETCH(QString, title);
    QFETCH(int, request);
    QFETCH(QStringList, labels);

    TFixture f(cloud);
    f.block.devices[2].slaveId = 7;
    f.block.devices[2].modelCode = modelCode;
    f.group->UpdateView();
    QCOMPARE(f.Device(2)->DeviceRow()->text(0), title);
    QCOMPARE(f.RequestItem(2, request)->RequestRow()->text(0), QStringLiteral("Запрос №%1").arg(request));
    QStringList shown;
    // All ten labels can be read although the requests are unconfigured: labels are set when the
    // rows are built, regardless of type and count.
    for (int j = 0; j < 10; ++j)
        shown << f.ValueRow(2, request, j)->text(0);
    QCOMPARE(shown, labels);
}

// Checks the three lines under the device's state row, refreshing one fixture repeatedly so that
// later passes also test updating rows that already exist.
void TstGwrsDataGroups::deviceState()
{
    TFixture f;
    f.block.devices[1].slaveId = 2;
    const QStringList states{QStringLiteral("В процессе"),
                             QStringLiteral("Успешно"),
                             QStringLiteral("Ошибка"),
                             QStringLiteral("Соединение сброшено"),
                             QStringLiteral("Таймаут соединения"),
                             QStringLiteral("Ошибка при получении адреса(ошибка DNS)"),
                             QStringLiteral("Нет связи"),
                             QStringLiteral("Не выполнялось")};
    // The state is taken modulo 8, the number of texts: 9 gives 1 and 0xFFFF gives 7, so no word
    // can index past the list.
    for (uint16_t word : {0, 1, 5, 7, 9, 0xFFFF}) {
        // Device 1's part of the image starts at 128. Its header holds 16-bit words: requests done
        // at +0, requests in total at +2 and the cloud transfer state at +4.
        f.image.Put16(128 + 0, 1234);
        f.image.Put16(128 + 2, 65535);
        f.image.Put16(128 + 4, word);
        f.group->UpdateView();
        QTreeWidgetItem* state = f.Device(1)->StateRow();
        QVERIFY(state);
        QCOMPARE(state->child(0)->text(0), QStringLiteral("Выполнено запросов"));
        QCOMPARE(state->child(0)->text(1), QStringLiteral("1234"));
        QCOMPARE(state->child(1)->text(0), QStringLiteral("Всего запросов"));
        QCOMPARE(state->child(1)->text(1), QStringLiteral("65535"));
        QCOMPARE(state->child(2)->text(0), QStringLiteral("Состояние передачи данных в облако"));
        QCOMPARE(state->child(2)->text(1), states.at(word % 8));
    }
}

// The constructor creates the top row and thirty device rows, all hidden and without children. The
// first UpdateView() then shows and expands the top row, even though no device has a slave id
// here.
void TstGwrsDataGroups::buildsHiddenAndShowsOnRefresh()
{
    TFixture f;
    QTreeWidgetItem* top = f.tree.topLevelItem(0);
    QVERIFY(top->isHidden());
    QCOMPARE(top->childCount(), 30);
    for (int d = 0; d < 30; ++d) {
        QVERIFY(top->child(d)->isHidden());
        QCOMPARE(top->child(d)->childCount(), 0);
    }
    f.group->UpdateView();
    QVERIFY(!top->isHidden());
    QVERIFY(top->isExpanded());
    QCOMPARE(top->text(1), QString());
}

// The macro creates the application object that the tree widget needs before the slots run. The
// .moc include below it is required because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_MAIN(TstGwrsDataGroups)
#include "tst_gwrsdatagroups.moc"

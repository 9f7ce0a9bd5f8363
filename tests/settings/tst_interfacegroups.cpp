/*
 * Checks four settings-tree groups (Modbus RTU, Modbus TCP, Wi-Fi and a timeout add-on) against
 * the raw bytes of the records they edit. The usual path is to build a byte image, load it into a
 * record, give the group a pointer to that record, fill the tree, and compare the row texts. Tests
 * that edit then drive an editor and compare the image of the whole record, so a write that spills
 * into a neighbouring field fails as well. The record is declared before the tree in each test,
 * because the groups keep working on its address. Row numbers in the data tables are the child
 * positions inside a group, so reordering a group's rows means updating both tables and test
 * bodies.
 */
#include <QtTest/QtTest>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>

#include <climits>
#include <cstring>

#include "support/MemoryImage.h"
#include "support/TreeEditing.h"
#include "settings/TGlobalSettingsDelegate.h"
#include "settings/TSettingsTreewidget.h"
#include "settings/editors/TSpinBox.h"
#include "settings/items/TBtsettingsaddonItem.h"
#include "settings/items/TMbrtuSettingsItem.h"
#include "settings/items/TMbtcpipSettingsItem.h"
#include "settings/items/TWifiSettingsItem.h"
#include "settings/records/TMbrtuSettings.h"
#include "settings/records/TMbtcpipSettings.h"
#include "settings/records/TWifiSettings.h"

namespace {

// Joins five words in record order: address, speed code, parity code, stop-bit code, response
// time. The signed codes pass through uint32_t, which keeps their bit pattern, so -1 becomes FF FF
// FF FF and even INT_MIN can be placed in a record.
QByteArray RtuImage(uint32_t address, int32_t baud, int32_t parity, int32_t stopBits, uint32_t responseTime)
{
    return LeUint32(address) + LeUint32(uint32_t(baud)) + LeUint32(uint32_t(parity)) + LeUint32(uint32_t(stopBits))
        + LeUint32(responseTime);
}

// Address bytes as they lie in memory: the first octet first.
QByteArray Octets(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    // The cast to char keeps the bit pattern where char is signed, so octet 192 is still stored as
    // byte C0.
    QByteArray bytes;
    bytes.append(char(a)).append(char(b)).append(char(c)).append(char(d));
    return bytes;
}

// Each address argument must be exactly four bytes, since nothing here pads or cuts it. The
// addresses then start at offsets 0, 4, 8 and 12 and the DHCP word at 16, which tcpAddressCommit
// relies on when it patches one address.
QByteArray TcpImage(const QByteArray& ip, const QByteArray& mask, const QByteArray& gateway, const QByteArray& dns,
                    uint32_t dhcp, uint32_t keepAlive)
{
    return ip + mask + gateway + dns + LeUint32(dhcp) + LeUint32(keepAlive);
}

// Groups count from 0 in the order they were added to the tree. Both indexes must exist, because
// the result of topLevelItem is used without a null check.
QTreeWidgetItem* Row(QTreeWidget& tree, int group, int row)
{
    return tree.topLevelItem(group)->child(row);
}

// Every piece of data an item holds in any role of either column.
QStringList AllItemTexts(const QTreeWidgetItem* item)
{
    QStringList texts;
    // Qt::UserRole is 256, so roles 0 to 272 are read in both columns, 546 texts in all. A role
    // without data, or with a value that has no text form, adds an empty string, which cannot
    // match a searched fragment.
    for (int column = 0; column < 2; ++column)
        for (int role = 0; role <= Qt::UserRole + 16; ++role)
            texts << item->data(column, role).toString();
    return texts;
}

} // namespace

// Test class run by QTest. A slot ending in _data supplies rows for the slot of the same name
// without the suffix, which then runs once per row. Every test builds its own records and tree, so
// no state passes from one to the next.
class TestInterfaceGroups : public QObject
{
    Q_OBJECT

private slots:
    void rtuShowsCodes_data();
    void rtuShowsCodes();
    void rtuStoresChoice_data();
    void rtuStoresChoice();
    void rtuModes_data();
    void rtuModes();
    void rtuStoresNumbers_data();
    void rtuStoresNumbers();
    void tcpShowsRecord();
    void tcpDhcpShown_data();
    void tcpDhcpShown();
    void tcpDhcpChoice_data();
    void tcpDhcpChoice();
    void tcpAddressCommit_data();
    void tcpAddressCommit();
    void tcpAddressRefusedByGroup();
    void tcpAddressTyping_data();
    void tcpAddressTyping();
    void tcpKeepAlive();
    void wifiShowsNameAndMaskedPassword();
    void wifiPasswordEditing();
    void wifiNameEditing_data();
    void wifiNameEditing();
    void wifiFullFieldReadWithinWidth();
    void wifiTextEndsInsideField_data();
    void wifiTextEndsInsideField();
    void btAddonTimeout();
    void wrongEditorClassIsRefused();
};

// Pairs stored codes with the texts the rows must show. Speed codes 3 to 7 stand for 9600, 19200,
// 38400, 57600 and 115200, and parity codes 0 to 2 for none, even and odd. Any other code must
// appear as the unknown text with the number in brackets.
void TestInterfaceGroups::rtuShowsCodes_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<QString>("baudText");
    QTest::addColumn<QString>("parityText");
    QTest::addColumn<QString>("stopText");

    // Stop-bit codes do not follow the size of the value: 0 is 1.0, 1 is 0.5, 2 is 2.0 and 3 is
    // 1.5. Sorting the option list by value would break this mapping.
    QTest::newRow("factory") << 3 << 1 << 0 << "9600" << "Чёт" << "1.0";
    QTest::newRow("top speed") << 7 << 0 << 1 << "115200" << "Нет" << "0.5";
    QTest::newRow("mid") << 5 << 2 << 2 << "38400" << "Нечет" << "2.0";
    QTest::newRow("speed 6, stop 1.5") << 6 << 2 << 3 << "57600" << "Нечет" << "1.5";
    // Codes no item carries are shown as what they are, never as a choice.
    QTest::newRow("unused speed 0") << 0 << 0 << 0 << "Неизвестно (0)" << "Нет" << "1.0";
    QTest::newRow("unused speed 2") << 2 << 0 << 0 << "Неизвестно (2)" << "Нет" << "1.0";
    QTest::newRow("speed 8") << 8 << 0 << 0 << "Неизвестно (8)" << "Нет" << "1.0";
    QTest::newRow("speed 9") << 9 << 0 << 0 << "Неизвестно (9)" << "Нет" << "1.0";
    // Known and unknown codes are mixed in one record: speed 4 still reads 19200 while the other
    // two rows report their numbers. One bad code must not spoil the rows beside it.
    QTest::newRow("parity 5, stop -1") << 4 << 5 << -1 << "19200" << "Неизвестно (5)" << "Неизвестно (-1)";
    QTest::newRow("parity 3, stop 4") << 4 << 3 << 4 << "19200" << "Неизвестно (3)" << "Неизвестно (4)";
    // The extremes pin down that unknown codes are printed as signed 32-bit decimals, with no
    // clamping or wrapping.
    QTest::newRow("most negative") << INT_MIN << INT_MIN << INT_MIN << "Неизвестно (-2147483648)"
                                   << "Неизвестно (-2147483648)" << "Неизвестно (-2147483648)";
    QTest::newRow("most positive") << INT_MAX << INT_MAX << INT_MAX << "Неизвестно (2147483647)"
                                   << "Неизвестно (2147483647)" << "Неизвестно (2147483647)";
}

// Fills the rows by a refresh alone, without opening an editor. Address 247 and response time 9
// are fixed, so only the three coded rows vary between runs.
void TestInterfaceGroups::rtuShowsCodes()
{
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(QString, baudText);
    QFETCH(QString, parityText);
    QFETCH(QString, stopText);

    TMbrtuSettings record;
    LoadImage(record, RtuImage(247, baud, parity, stopBits, 9));
    TTestTree tree;
    tree.Add(new TMbrtuSettingsItem(&record, true, &tree));
    tree.Refresh();

    QTreeWidgetItem* node = tree.topLevelItem(0);
    // The test makes no expand call, so the group has to be open by the time the refresh is done.
    QVERIFY(node->isExpanded());
    QCOMPARE(node->childCount(), 5);
    QCOMPARE(node->child(0)->data(1, Qt::DisplayRole).toInt(), 247);
    QCOMPARE(node->child(1)->text(1), baudText);
    QCOMPARE(node->child(2)->text(1), parityText);
    QCOMPARE(node->child(3)->text(1), stopText);
    QCOMPARE(node->child(4)->data(1, Qt::DisplayRole).toInt(), 9);
    // Rows with an unknown code must stay editable too, otherwise the user could not replace the
    // code with a valid choice.
    for (int i = 0; i < node->childCount(); ++i)
        QVERIFY(node->child(i)->flags() & Qt::ItemIsEditable);
    // Showing never writes the record.
    QCOMPARE(ImageOf(record), RtuImage(247, baud, parity, stopBits, 9));
}

// Each expected image differs from the starting record (17, 4, 2, 2, 4) in one word only. The
// choices already shown at the start have no row here, since picking them again would not prove
// that anything was written.
void TestInterfaceGroups::rtuStoresChoice_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QByteArray>("expected");

    // The fixture shows 19200 baud, odd parity, 2.0 stop bits: every choice
    // below moves away from it.
    const struct {
        int row;
        const char* choice;
        QByteArray expected;
    } cases[] = {
        {1, "9600", RtuImage(17, 3, 2, 2, 4)},
        {1, "38400", RtuImage(17, 5, 2, 2, 4)},
        {1, "57600", RtuImage(17, 6, 2, 2, 4)},
        {1, "115200", RtuImage(17, 7, 2, 2, 4)},
        {2, "Нет", RtuImage(17, 4, 0, 2, 4)},
        {2, "Чёт", RtuImage(17, 4, 1, 2, 4)},
        {3, "1.0", RtuImage(17, 4, 2, 0, 4)},
        {3, "0.5", RtuImage(17, 4, 2, 1, 4)},
        {3, "1.5", RtuImage(17, 4, 2, 3, 4)},
    };
    for (const auto& c : cases)
        QTest::addRow("row %d %s", c.row, c.choice) << c.row << QString::fromUtf8(c.choice) << c.expected;
}

// Opens the combo box of one row, picks another entry and commits it, then checks the record first
// and the row text second.
void TestInterfaceGroups::rtuStoresChoice()
{
    QFETCH(int, row);
    QFETCH(QString, choice);
    QFETCH(QByteArray, expected);

    TMbrtuSettings record;
    LoadImage(record, RtuImage(17, 4, 2, 2, 4));
    TTestTree tree;
    tree.Add(new TMbrtuSettingsItem(&record, true, &tree));
    ShowTree(tree);

    auto* combo = OpenEditor<QComboBox>(tree, Row(tree, 0, row));
    QVERIFY(combo);
    QVERIFY(combo->currentIndex() >= 0); // the shown item is selected
    // Guards the fixture: if the row already showed the choice, the later comparisons could pass
    // without any write.
    QVERIFY(combo->currentText() != choice);
    // findText returns -1 when the list lacks the text, and setCurrentIndex(-1) would merely clear
    // the selection, so the index is checked before use.
    const int item = combo->findText(choice);
    QVERIFY(item >= 0);
    combo->setCurrentIndex(item);
    QVERIFY(CommitWithReturn(combo));

    QCOMPARE(ImageOf(record), expected);
    // Checked before the refresh, so the commit itself has to update the row. The check after the
    // refresh then shows the same text coming from the stored code.
    QCOMPARE(Row(tree, 0, row)->text(1), choice);
    // The record and the view agree after a refresh.
    tree.Refresh();
    QCOMPARE(Row(tree, 0, row)->text(1), choice);
}

// One record type serves two modes, which differ in title, in the label of the last row and in its
// range. The unit is 10 ms, so slave mode allows 10 to 100 ms and polling mode 500 to 3000 ms.
void TestInterfaceGroups::rtuModes_data()
{
    QTest::addColumn<bool>("slaveMode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("timeLabel");
    QTest::addColumn<int>("timeMin");
    QTest::addColumn<int>("timeMax");

    QTest::newRow("slave") << true << "Настройки подключения Modbus Rtu" << "Время ответа на Modbus-запрос, х10мс" << 1
                           << 10;
    QTest::newRow("polling") << false << "Настройки опроса Modbus Rtu" << "Таймаут ответа на Modbus-запрос, х10мс" << 50
                             << 300;
}

// Checks the labels and editor limits of one mode, then commits an out-of-range time to see the
// limit reach the record.
void TestInterfaceGroups::rtuModes()
{
    QFETCH(bool, slaveMode);
    QFETCH(QString, title);
    QFETCH(QString, timeLabel);
    QFETCH(int, timeMin);
    QFETCH(int, timeMax);

    TMbrtuSettings record;
    // The record starts at the lower limit of the mode, which lets the test step down from the
    // bottom without moving the value first.
    LoadImage(record, RtuImage(1, 7, 0, 0, uint32_t(timeMin)));
    TTestTree tree;
    tree.Add(new TMbrtuSettingsItem(&record, slaveMode, &tree));
    ShowTree(tree);

    QTreeWidgetItem* node = tree.topLevelItem(0);
    QCOMPARE(node->text(0), title);
    // The trailing space in the speed label is part of the expected text, and the comparison is
    // exact.
    const QStringList labels = {"Сетевой адрес Modbus", "Скорость ", "Бит чётности последовательного порта",
                                "Стоп-биты последовательного порта", timeLabel};
    for (int i = 0; i < labels.size(); ++i)
        QCOMPARE(node->child(i)->text(0), labels.at(i));

    auto* address = OpenEditor<TSpinBox>(tree, node->child(0));
    QVERIFY(address);
    QCOMPARE(address->minimum(), 1);
    QCOMPARE(address->maximum(), 247);
    // The address is committed unchanged to close its editor before the next one opens. The image
    // comparison further down confirms that it is still 1.
    QVERIFY(CommitWithReturn(address));

    auto* time = OpenEditor<TSpinBox>(tree, node->child(4));
    QVERIFY(time);
    QCOMPARE(time->minimum(), timeMin);
    QCOMPARE(time->maximum(), timeMax);
    QCOMPARE(time->value(), timeMin);
    time->stepBy(-1); // already at the bottom
    QCOMPARE(time->value(), timeMin);
    // One above the limit is pulled back by the spin box: 11 becomes 10 in slave mode and 301
    // becomes 300 in polling mode.
    time->setValue(timeMax + 1);
    QCOMPARE(time->value(), timeMax);
    QVERIFY(CommitWithReturn(time));
    QCOMPARE(ImageOf(record), RtuImage(1, 7, 0, 0, uint32_t(timeMax)));

    // The combo rows offer exactly the option lists.
    auto* speeds = OpenEditor<QComboBox>(tree, node->child(1));
    QVERIFY(speeds);
    QStringList items;
    for (int i = 0; i < speeds->count(); ++i)
        items << speeds->itemText(i);
    // List comparison goes by position, so a missing, extra or reordered speed fails.
    QCOMPARE(items, QStringList({"9600", "19200", "38400", "57600", "115200"}));
}

// Separates the value handed to the editor from the value expected afterwards. Out-of-range
// addresses are stored clamped rather than rejected: 300 becomes 247 and 0 becomes 1.
void TestInterfaceGroups::rtuStoresNumbers_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("address 17") << 0 << 17 << 17 << RtuImage(17, 7, 1, 0, 5);
    QTest::newRow("address 247") << 0 << 247 << 247 << RtuImage(247, 7, 1, 0, 5);
    QTest::newRow("address above range") << 0 << 300 << 247 << RtuImage(247, 7, 1, 0, 5);
    QTest::newRow("address below range") << 0 << 0 << 1 << RtuImage(1, 7, 1, 0, 5);
    QTest::newRow("response 1") << 4 << 1 << 1 << RtuImage(100, 7, 1, 0, 1);
    QTest::newRow("response 10") << 4 << 10 << 10 << RtuImage(100, 7, 1, 0, 10);
}

// Covers the two numeric rows, 0 for the address and 4 for the response time. Speed, parity and
// stop bits keep their codes 7, 1 and 0 throughout, so a write to the wrong word shows up.
void TestInterfaceGroups::rtuStoresNumbers()
{
    QFETCH(int, row);
    QFETCH(int, value);
    QFETCH(int, shown);
    QFETCH(QByteArray, expected);

    TMbrtuSettings record;
    LoadImage(record, RtuImage(100, 7, 1, 0, 5));
    TTestTree tree;
    tree.Add(new TMbrtuSettingsItem(&record, true, &tree));
    ShowTree(tree);

    auto* spin = OpenEditor<TSpinBox>(tree, Row(tree, 0, row));
    QVERIFY(spin);
    // Confirms that the editor was loaded from the record, where the address is 100 and the
    // response time 5, before the value is changed.
    QCOMPARE(spin->value(), row == 0 ? 100 : 5);
    spin->setValue(value);
    QVERIFY(CommitWithReturn(spin));
    QCOMPARE(ImageOf(record), expected);
    QCOMPARE(Row(tree, 0, row)->data(1, Qt::EditRole).toInt(), shown);
}

// Checks the address byte order in the record and then the text of every row, with automatic mode
// off.
void TestInterfaceGroups::tcpShowsRecord()
{
    TMbtcpipSettings record;
    LoadImage(record, TcpImage(Octets(192, 168, 0, 254), Octets(255, 255, 255, 0), Octets(192, 168, 0, 1),
                               Octets(10, 0, 0, 1), 0, 60));
    // The documented value form of 10.0.0.1 and 192.168.0.254.
    QCOMPARE(record.dnsServer, 0x0100000Au);
    // The first octet sits in the lowest byte: 192, 168, 0, 254 are C0, A8, 00, FE, which read as
    // one value give 0xFE00A8C0.
    QCOMPARE(record.ipAddress, 0xFE00A8C0u);

    TTestTree tree;
    tree.Add(new TMbtcpipSettingsItem(&record, &tree));
    tree.Refresh();

    QTreeWidgetItem* node = tree.topLevelItem(0);
    QCOMPARE(node->text(0), QStringLiteral("Настройки подключения Modbus Tcp/Ip"));
    const QStringList labels = {"Режим автоматического получения настроек", "Сетевой IP-адрес", "Маска подсети",
                                "Адрес шлюза сети", "Адрес DNS-сервера", "Время удержания соединения сервером, с"};
    const QStringList values = {"Выкл", "192.168.0.254", "255.255.255.0", "192.168.0.1", "10.0.0.1"};
    QCOMPARE(node->childCount(), labels.size());
    for (int i = 0; i < labels.size(); ++i) {
        QCOMPARE(node->child(i)->text(0), labels.at(i));
        // The value list is one shorter than the label list, because the last row holds a number
        // and is compared as an integer after the loop.
        if (i < values.size())
            QCOMPARE(node->child(i)->text(1), values.at(i));
        QVERIFY(!node->child(i)->isDisabled());
    }
    QCOMPARE(node->child(5)->data(1, Qt::DisplayRole).toInt(), 60);
}

// Keeps the text rule and the locking rule apart. The text knows only codes 0 and 1, while locking
// looks at the lowest bit: 2 is binary 10 and leaves the addresses open, 3 is binary 11 and closes
// them.
void TestInterfaceGroups::tcpDhcpShown_data()
{
    QTest::addColumn<uint>("dhcp");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("addressesDisabled");

    QTest::newRow("static") << 0u << "Выкл" << false;
    QTest::newRow("automatic") << 1u << "Вкл" << true;
    // An unknown code is shown as such; the address rows follow its low bit.
    QTest::newRow("2, addresses open") << 2u << "Неизвестно (2)" << false;
    QTest::newRow("3, addresses closed") << 3u << "Неизвестно (3)" << true;
    // DHCP codes are printed unsigned, so all ones reads 4294967295 and not -1, unlike the RTU
    // codes.
    QTest::newRow("all ones") << 0xFFFFFFFFu << "Неизвестно (4294967295)" << true;
}

void TestInterfaceGroups::tcpDhcpShown()
{
    QFETCH(uint, dhcp);
    QFETCH(QString, shown);
    QFETCH(bool, addressesDisabled);

    TMbtcpipSettings record;
    LoadImage(record, TcpImage(Octets(10, 1, 2, 3), Octets(255, 0, 0, 0), Octets(10, 0, 0, 1), Octets(8, 8, 8, 8),
                               dhcp, 15));
    TTestTree tree;
    tree.Add(new TMbtcpipSettingsItem(&record, &tree));
    tree.Refresh();

    QTreeWidgetItem* node = tree.topLevelItem(0);
    QCOMPARE(node->child(0)->text(1), shown);
    // The mode row has to stay usable even in automatic mode, or there would be no way to switch
    // back to fixed addresses.
    QVERIFY(!node->child(0)->isDisabled());
    for (int row = 1; row <= 4; ++row)
        QCOMPARE(node->child(row)->isDisabled(), addressesDisabled);
    // The keep-alive time does not depend on how the addresses are obtained, so its row stays
    // enabled for every code.
    QVERIFY(!node->child(5)->isDisabled());

    // An error picture clears it all; the next refresh applies the rule again.
    tree.ShowError(QStringLiteral("Ошибка связи"));
    // The rows are compared right after this call, so the locking must match the loaded DHCP code
    // again by the time it returns.
    tree.ResetState();
    for (int row = 1; row <= 4; ++row)
        QCOMPARE(node->child(row)->isDisabled(), addressesDisabled);
}

void TestInterfaceGroups::tcpDhcpChoice_data()
{
    QTest::addColumn<uint>("before");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<uint>("stored");

    QTest::newRow("switch off") << 1u << "Выкл" << 0u;
    QTest::newRow("switch on") << 0u << "Вкл" << 1u;
    // The whole word is replaced, not just its low bit: setting a bit in 2 would give 3, while the
    // record must hold 1.
    QTest::newRow("odd value to on") << 2u << "Вкл" << 1u;
}

// Switches the mode through the combo box and checks that the sixteen address bytes and the
// keep-alive time survive. Comparing the stored code with zero is enough to predict locking here,
// because a choice stores only 0 or 1.
void TestInterfaceGroups::tcpDhcpChoice()
{
    QFETCH(uint, before);
    QFETCH(QString, choice);
    QFETCH(uint, stored);

    const QByteArray addresses = Octets(192, 168, 0, 254) + Octets(255, 255, 255, 0) + Octets(192, 168, 0, 1)
        + Octets(8, 8, 8, 8);
    TMbtcpipSettings record;
    LoadImage(record, addresses + LeUint32(before) + LeUint32(60));
    TTestTree tree;
    tree.Add(new TMbtcpipSettingsItem(&record, &tree));
    ShowTree(tree);

    auto* combo = OpenEditor<QComboBox>(tree, Row(tree, 0, 0));
    QVERIFY(combo);
    combo->setCurrentIndex(combo->findText(choice));
    QVERIFY(CommitWithReturn(combo));

    QCOMPARE(ImageOf(record), addresses + LeUint32(stored) + LeUint32(60));
    QCOMPARE(Row(tree, 0, 0)->text(1), choice);
    // The address rows follow at once, without a refresh.
    for (int row = 1; row <= 4; ++row)
        QCOMPARE(Row(tree, 0, row)->isDisabled(), stored != 0);
}

// Lists texts left in an address editor with the four bytes the record must hold afterwards.
// Incomplete or impossible addresses expect the old bytes.
void TestInterfaceGroups::tcpAddressCommit_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("stored");

    // The fixture holds 1.2.3.4 in every address row.
    const QByteArray unchanged = Octets(1, 2, 3, 4);
    QTest::newRow("ip") << 1 << "192.168.0.254" << Octets(0xC0, 0xA8, 0x00, 0xFE);
    QTest::newRow("mask") << 2 << "255.255.255.0" << Octets(255, 255, 255, 0);
    QTest::newRow("gateway zeros") << 3 << "0.0.0.0" << Octets(0, 0, 0, 0);
    QTest::newRow("dns") << 4 << "8.8.4.4" << Octets(8, 8, 4, 4);
    // Octets are read as decimal even with leading zeros, so 010 is ten and not octal eight.
    QTest::newRow("leading zeros") << 1 << "010.001.000.009" << Octets(10, 1, 0, 9);
    QTest::newRow("three parts") << 1 << "10.0.0" << unchanged;
    QTest::newRow("trailing dot") << 2 << "10.0.0." << unchanged;
    QTest::newRow("octet too big") << 3 << "10.0.0.256" << unchanged;
    QTest::newRow("empty") << 4 << "" << unchanged;
}

// Works for any address row by leaving the editor through a focus change instead of the Return
// key, then checks that only the chosen address has changed.
void TestInterfaceGroups::tcpAddressCommit()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QByteArray, stored);

    const QByteArray old = Octets(1, 2, 3, 4);
    TMbtcpipSettings record;
    LoadImage(record, TcpImage(old, old, old, old, 0, 60));
    TTestTree tree;
    tree.Add(new TMbtcpipSettingsItem(&record, &tree));
    ShowTree(tree);

    auto* edit = OpenEditor<QLineEdit>(tree, Row(tree, 0, row));
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("1.2.3.4"));
    QVERIFY(!edit->isReadOnly());
    QVERIFY(edit->validator());
    edit->setText(text);
    // Leaving the field ends the edit; the view commits only a complete address.
    tree.setFocus();
    // Editors are removed through the event loop, so the test waits until none is left. Only
    // direct children of the viewport count, because spin boxes and combo boxes can hold line
    // edits of their own.
    QTRY_VERIFY(tree.viewport()->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    QCoreApplication::processEvents();

    QByteArray expected = TcpImage(old, old, old, old, 0, 60);
    // Row 1 maps to offset 0 and row 4 to offset 12, since row 0 is the DHCP mode, whose word lies
    // behind the addresses in the record.
    expected.replace((row - 1) * 4, 4, stored);
    QCOMPARE(ImageOf(record), expected);
    const bool committed = stored != old;
    QCOMPARE(Row(tree, 0, row)->text(1), committed ? text : QStringLiteral("1.2.3.4"));
}

// Calls the group directly with a bare line edit, which has no validator, so the group's own check
// is the one being tested.
void TestInterfaceGroups::tcpAddressRefusedByGroup()
{
    // Even handed a text the view would not commit, the group keeps the
    // record and the row as they were.
    const QByteArray old = Octets(1, 2, 3, 4);
    TMbtcpipSettings record;
    LoadImage(record, TcpImage(old, old, old, old, 0, 60));
    TTestTree tree;
    auto* group = tree.Add(new TMbtcpipSettingsItem(&record, &tree));
    tree.Refresh();

    const QModelIndex index = tree.indexFromItem(Row(tree, 0, 1), 1);
    for (const QString& text : {QStringLiteral("10.0.0"), QStringLiteral("1.2.3."), QStringLiteral("a.b.c.d")}) {
        QLineEdit edit;
        edit.setText(text);
        // The result is true although nothing is stored: it does not report whether the text was
        // accepted, so callers cannot use it for that.
        QVERIFY(group->SetModelData(&edit, tree.model(), index));
        QCOMPARE(ImageOf(record), TcpImage(old, old, old, old, 0, 60));
        QCOMPARE(Row(tree, 0, 1)->text(1), QStringLiteral("1.2.3.4"));
    }
}

// Gives the keys pressed, the text that must remain and whether the field is marked as unfinished.
// A refused key is dropped and typing goes on, so one stray letter does not spoil the address.
void TestInterfaceGroups::tcpAddressTyping_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("marked");

    QTest::newRow("unfinished") << "192.168." << "192.168." << true;
    QTest::newRow("complete") << "192.168.0.1" << "192.168.0.1" << false;
    QTest::newRow("second full stop refused") << "192..168.0.1" << "192.168.0.1" << false;
    QTest::newRow("letters refused") << "10.x0.0.1" << "10.0.0.1" << false;
    // The fourth digit would make an octet of 1921 and is dropped. The remaining "192" is a single
    // octet, so the mark stays on.
    QTest::newRow("fourth digit refused") << "1921" << "192" << true;
}

// Sends real key presses, because the validator filters typed input but not setText.
void TestInterfaceGroups::tcpAddressTyping()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(bool, marked);

    TMbtcpipSettings record;
    LoadImage(record, TcpImage(Octets(1, 2, 3, 4), Octets(1, 2, 3, 4), Octets(1, 2, 3, 4), Octets(1, 2, 3, 4), 0, 60));
    TTestTree tree;
    tree.Add(new TMbtcpipSettingsItem(&record, &tree));
    ShowTree(tree);

    auto* edit = OpenEditor<QLineEdit>(tree, Row(tree, 0, 1));
    QVERIFY(edit);
    // With everything selected, the first key replaces the old address instead of being added to
    // it.
    edit->selectAll();
    TypeText(edit, keys);
    QCOMPARE(edit->text(), text);
    const QString red = QStringLiteral("border: 2px solid red; min-height: 34px;");
    QTRY_COMPARE(edit->styleSheet(), marked ? red : QString());
    // Finishing the address takes the mark away again.
    if (marked) {
        // setText emits textChanged but not textEdited, so the mark has to follow changes made by
        // code as well as by typing.
        edit->setText(QStringLiteral("192.168.0.1"));
        QTRY_COMPARE(edit->styleSheet(), QString());
    }
}

// Automatic mode is on in this record, yet the keep-alive row must still open and store a value.
// Four different addresses make a misplaced write visible.
void TestInterfaceGroups::tcpKeepAlive()
{
    const QByteArray addresses = Octets(1, 2, 3, 4) + Octets(5, 6, 7, 8) + Octets(9, 10, 11, 12) + Octets(13, 14, 15, 16);
    TMbtcpipSettings record;
    LoadImage(record, addresses + LeUint32(1) + LeUint32(60));
    TTestTree tree;
    auto* group = tree.Add(new TMbtcpipSettingsItem(&record, &tree));
    ShowTree(tree);

    auto* spin = OpenEditor<TSpinBox>(tree, Row(tree, 0, 5));
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), 5);
    QCOMPARE(spin->maximum(), 7200);
    QCOMPARE(spin->value(), 60);
    spin->setValue(7200);
    QVERIFY(CommitWithReturn(spin));
    QCOMPARE(ImageOf(record), addresses + LeUint32(1) + LeUint32(7200));
    QCOMPARE(Row(tree, 0, 5)->data(1, Qt::EditRole).toInt(), 7200);

    // Loading the editor leaves its text unselected, even when the value is
    // already the one shown.
    TSpinBox editor;
    // A spin box clamps to its current range, so the range is widened before 7200 is set.
    editor.setRange(5, 7200);
    editor.setValue(7200);
    auto* line = editor.findChild<QLineEdit*>();
    QVERIFY(line);
    line->selectAll();
    // Makes sure that there is a selection to lose. Without it the last check would pass even if
    // loading the editor did nothing.
    QVERIFY(line->hasSelectedText());
    QVERIFY(group->SetEditorData(&editor, tree.indexFromItem(Row(tree, 0, 5), 1)));
    QCOMPARE(editor.value(), 7200);
    QVERIFY(!line->hasSelectedText());
}

// The name is shown decoded, while the password row shows only a mask of the same length.
void TestInterfaceGroups::wifiShowsNameAndMaskedPassword()
{
    // "Склад-3" and "секрет12" in Windows-1251.
    const QByteArray ssid("\xD1\xEA\xEB\xE0\xE4-3");
    // The literal is split before "12", because a hex escape takes every hex digit that follows
    // and would otherwise swallow both.
    const QByteArray password("\xF1\xE5\xEA\xF0\xE5\xF2" "12");
    TWifiSettings record;
    LoadImage(record, TextField(ssid, 32) + TextField(password, 32));
    TTestTree tree;
    tree.Add(new TWifiSettingsItem(&record, &tree));
    tree.Refresh();

    QTreeWidgetItem* node = tree.topLevelItem(0);
    QCOMPARE(node->text(0), QStringLiteral("Настройки подключения к Wi-Fi"));
    QCOMPARE(node->child(0)->text(0), QStringLiteral("Название сети для подключения Wi-Fi"));
    QCOMPARE(node->child(1)->text(0), QStringLiteral("Пароль сети для подключения Wi-Fi"));
    QCOMPARE(node->child(0)->text(1), QStringLiteral("Склад-3"));

    const QString shown = node->child(1)->text(1);
    QCOMPARE(shown, TWifiSettingsItem::MaskedText(QStringLiteral("секрет12")));
    QCOMPARE(shown.size(), 8);
    QVERIFY(!shown.at(0).isLetterOrNumber());
    // Looks through all the collected roles, so the password cannot hide in a tooltip or a user
    // role while the visible text is masked.
    for (const QString& text : AllItemTexts(node->child(1)))
        QVERIFY2(!text.contains(QStringLiteral("секрет")), qPrintable(text));
}

// Changes the password through its editor and checks the bytes, the mask and that neither the old
// nor the new text can be found in the row.
void TestInterfaceGroups::wifiPasswordEditing()
{
    const QByteArray ssid("plant");
    TWifiSettings record;
    LoadImage(record, TextField(ssid, 32) + TextField("old-secret", 32));
    TTestTree tree;
    tree.Add(new TWifiSettingsItem(&record, &tree));
    ShowTree(tree);

    auto* edit = OpenEditor<QLineEdit>(tree, Row(tree, 0, 1));
    QVERIFY(edit);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    // The field is 32 bytes wide and the last one is kept for the terminating NUL, which leaves 31
    // characters at one byte each.
    QCOMPARE(edit->maxLength(), 31);
    // The editor starts from the record, not from the masked row.
    QCOMPARE(edit->text(), QStringLiteral("old-secret"));
    // The new text takes 8 bytes and the old one 10, so two old bytes would be left behind if the
    // rest of the field were not cleared.
    edit->setText(QStringLiteral("пароль 7"));
    QVERIFY(CommitWithReturn(edit));

    // "пароль 7" in Windows-1251, the rest of the field cleared.
    QCOMPARE(ImageOf(record), TextField(ssid, 32) + TextField("\xEF\xE0\xF0\xEE\xEB\xFC 7", 32));
    QTreeWidgetItem* row = Row(tree, 0, 1);
    QCOMPARE(row->text(1), TWifiSettingsItem::MaskedText(QStringLiteral("пароль 7")));
    for (const QString& text : AllItemTexts(row)) {
        QVERIFY2(!text.contains(QStringLiteral("пароль")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("old-secret")), qPrintable(text));
    }
}

// Separates four stages of one name: what is typed, what the editor keeps, which bytes are stored
// and what the row then shows.
void TestInterfaceGroups::wifiNameEditing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("shown");

    const QString letters31 = QString(31, QLatin1Char('n'));
    // The digit 5 is written as \x35 because a plain 5 after \xB9 would be read as part of that
    // escape.
    QTest::newRow("cyrillic") << "Цех №5" << "Цех №5" << TextField("\xD6\xE5\xF5 \xB9\x35", 32) << "Цех №5";
    QTest::newRow("31 fit") << letters31 << letters31 << TextField(QByteArray(31, 'n'), 32) << letters31;
    QTest::newRow("32nd refused") << letters31 + "x" << letters31 << TextField(QByteArray(31, 'n'), 32) << letters31;
    // The letter é has no Windows-1251 byte, so the stored text stops before it. The editor still
    // holds all five characters, but only "ab" reaches the record and the row.
    QTest::newRow("no cp1251 byte") << "ab\u00e9cd" << "ab\u00e9cd" << TextField("ab", 32) << "ab";
}

// Types the name key by key, since the length limit applies to typing. The old name takes 28
// bytes, so shorter names also prove that the remainder is cleared, and the password field must
// stay as it was.
void TestInterfaceGroups::wifiNameEditing()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QByteArray, field);
    QFETCH(QString, shown);

    const QByteArray password = TextField("pw", 32);
    TWifiSettings record;
    LoadImage(record, TextField("old name that is rather long", 32) + password);
    TTestTree tree;
    tree.Add(new TWifiSettingsItem(&record, &tree));
    ShowTree(tree);

    auto* edit = OpenEditor<QLineEdit>(tree, Row(tree, 0, 0));
    QVERIFY(edit);
    QCOMPARE(edit->echoMode(), QLineEdit::Normal);
    QCOMPARE(edit->text(), QStringLiteral("old name that is rather long"));
    edit->clear();
    TypeText(edit, typed);
    QCOMPARE(edit->text(), kept);
    QVERIFY(CommitWithReturn(edit));

    QCOMPARE(ImageOf(record), field + password);
    // The row shows what the field now holds, not what was typed.
    QCOMPARE(Row(tree, 0, 0)->text(1), shown);
}

void TestInterfaceGroups::wifiFullFieldReadWithinWidth()
{
    // A name filling all 32 bytes without a terminator must not run on into
    // the password that follows it.
    TWifiSettings record;
    LoadImage(record, QByteArray(32, 'A') + TextField("hidden", 32));
    TTestTree tree;
    tree.Add(new TWifiSettingsItem(&record, &tree));
    tree.Refresh();
    // All 32 characters must show: a missing terminator neither shortens the name nor lets reading
    // go past the field.
    QCOMPARE(Row(tree, 0, 0)->text(1), QString(32, QLatin1Char('A')));
    QCOMPARE(Row(tree, 0, 1)->text(1).size(), 6);
}

void TestInterfaceGroups::wifiTextEndsInsideField_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("name") << 0;
    QTest::newRow("password") << 1;
}

// Passes a plain line edit straight to the group, so the limit of the real editor plays no part
// and the group has to cut the text itself.
void TestInterfaceGroups::wifiTextEndsInsideField()
{
    // Whatever length an editor lets through, over a field full to its
    // last byte: the text ends with a NUL inside its own field.
    QFETCH(int, row);
    const QByteArray full(32, 'Z');
    TWifiSettings record;
    LoadImage(record, full + full);
    TTestTree tree;
    auto* group = tree.Add(new TWifiSettingsItem(&record, &tree));
    tree.Refresh();

    QLineEdit edit;
    // Forty characters exceed the field by eight. Without cutting, a long name would run into the
    // password and a long password past the end of the record.
    edit.setText(QString(40, QLatin1Char('w')));
    QVERIFY(group->SetModelData(&edit, tree.model(), tree.indexFromItem(Row(tree, 0, row), 1)));
    // Of the 40 characters 31 are kept and the last byte becomes NUL, replacing the old Z. The
    // other field must still be 32 times Z.
    const QByteArray stored = TextField(QByteArray(31, 'w'), 32);
    QCOMPARE(ImageOf(record), row == 0 ? stored + full : full + stored);
}

// This group edits a single word through a pointer instead of a whole record, so a local variable
// is enough. The editor allows 2 to 10 minutes.
void TestInterfaceGroups::btAddonTimeout()
{
    // The timeout word as it lies behind the device list.
    const QByteArray image = LeUint32(4);
    uint32_t timeout = 0;
    std::memcpy(&timeout, image.constData(), 4);

    TTestTree tree;
    tree.Add(new TBtsettingsaddonItem(&timeout, &tree));
    ShowTree(tree);

    QTreeWidgetItem* node = tree.topLevelItem(0);
    QCOMPARE(node->text(0), QStringLiteral("Дополнительные настройки ВТ"));
    QCOMPARE(node->childCount(), 1);
    QCOMPARE(node->child(0)->text(0), QStringLiteral("Таймаут молчания датчика, мин"));
    QCOMPARE(node->child(0)->data(1, Qt::DisplayRole).toInt(), 4);

    auto* spin = OpenEditor<TSpinBox>(tree, node->child(0));
    QVERIFY(spin);
    QCOMPARE(spin->value(), 4);
    QCOMPARE(spin->minimum(), 2);
    QCOMPARE(spin->maximum(), 10);
    spin->setValue(10);
    QVERIFY(CommitWithReturn(spin));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&timeout), 4), LeUint32(10));
    QCOMPARE(node->child(0)->data(1, Qt::EditRole).toInt(), 10);
}

// Offers each group an editor of a class it does not use and checks that no record changes.
void TestInterfaceGroups::wrongEditorClassIsRefused()
{
    TMbrtuSettings rtu;
    LoadImage(rtu, RtuImage(5, 4, 1, 0, 3));
    TMbtcpipSettings tcp;
    LoadImage(tcp, TcpImage(Octets(1, 2, 3, 4), Octets(1, 2, 3, 4), Octets(1, 2, 3, 4), Octets(1, 2, 3, 4), 0, 60));
    TWifiSettings wifi;
    LoadImage(wifi, TextField("net", 32) + TextField("pw", 32));
    uint32_t timeout = 3;

    TTestTree tree;
    QList<TSettingsItemsGroup*> groups = {
        tree.Add(new TMbrtuSettingsItem(&rtu, true, &tree)),
        tree.Add(new TMbtcpipSettingsItem(&tcp, &tree)),
        tree.Add(new TWifiSettingsItem(&wifi, &tree)),
        tree.Add(new TBtsettingsaddonItem(&timeout, &tree)),
    };
    tree.Refresh();
    // The snapshot is taken after the refresh and before the foreign editors, so any difference
    // found later comes from the refused calls.
    const QByteArray before = ImageOf(rtu) + ImageOf(tcp) + ImageOf(wifi) + ImageOf(timeout);

    VerifyForeignEditorRefused(tree, groups);
    QCOMPARE(ImageOf(rtu) + ImageOf(tcp) + ImageOf(wifi) + ImageOf(timeout), before);
}

// Supplies main() with the application object that widgets need. The moc output is included below
// it because a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestInterfaceGroups)
#include "tst_interfacegroups.moc"

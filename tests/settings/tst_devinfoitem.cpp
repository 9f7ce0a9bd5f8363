/*
 * Checks how a device's identity record is turned into a read-only group of three tree rows: name,
 * firmware version and serial number. Records are built either field by field or from a register
 * list laid out as in memory, then handed by pointer to the tree item. The name comes from a
 * static function and is tested by table without a tree; the other values are read back from the
 * cells. The item keeps using the caller's record, so the record has to outlive it, and later
 * changes appear after UpdateView.
 */
#include <QtTest/QtTest>

#include <QLineEdit>
#include <QTreeWidget>

#include <cstring>

#include "support/MemoryImage.h"
#include "settings/TDevInfo.h"
#include "settings/TGlobalSettingsDelegate.h"
#include "settings/items/TDevInfoItem.h"

namespace {

// Gives the fields beside the type non-zero values, so a name that wrongly used one of them would
// differ. identityRows relies on these values too: version 0x1234 and serial 0xFFFFFFFF.
TDevInfo WithType(uint16_t type)
{
    TDevInfo info{};
    info.DeviceType = type;
    // The name depends on the type word alone.
    info.FirmwareVersion = 0x1234;
    info.SerialHigh = 0xFFFF;
    info.SerialLow = 0xFFFF;
    info.Register1 = 0x0C00;
    info.Register5 = 0x0811;
    return info;
}

// Builds the record the way received data does, through the memory image, so field order and
// register swapping are tested together.
TDevInfo FromRegisters(const QVector<uint16_t>& registers)
{
    const QByteArray image = RegistersToImage(registers);
    TDevInfo info{};
    // The copy below reads sizeof info bytes, so the list must hold exactly as many registers as
    // the record, which is six. Q_ASSERT checks this in debug builds only.
    Q_ASSERT(image.size() == int(sizeof info));
    std::memcpy(&info, image.constData(), sizeof info);
    return info;
}

} // namespace

class TstDevInfoItem : public QObject
{
    Q_OBJECT

private slots:
    void deviceName_data();
    void deviceName();
    void deviceNameOfNull();

    void landedRecord();

    void identityRows();
    void firmware_data();
    void firmware();
    void serial_data();
    void serial();
    void refreshReadsRecordAgain();
    void nothingIsEditable();
    void unknownTypeStillShowsFirmwareAndSerial();
};

void TstDevInfoItem::deviceName_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    // Logger family.
    QTest::newRow("0x0400") << 0x0400 << QStringLiteral("Dalmor-Qiv-M-RHT-01");
    // 0x0405 is the RS type 0x0401 with 0x0004 added, and 0x040D adds 0x0008 to that. Loggers show
    // one interface suffix, the strongest, and never a list.
    QTest::newRow("0x0405 wifi beats rs485") << 0x0405 << QStringLiteral("Dalmor-Qiv-M-RHT-01-WIFI");
    QTest::newRow("0x0401") << 0x0401 << QStringLiteral("Dalmor-Qiv-M-RHT-01-RS");
    QTest::newRow("0x040D lte beats all") << 0x040D << QStringLiteral("Dalmor-Qiv-M-RHT-01-LTE");
    // The parts add up: 0x0788 is 0x0680 from the alarm row, which gives "11" and "-e", plus
    // 0x0100 for the C and 0x0008 for LTE.
    QTest::newRow("0x0788") << 0x0788 << QStringLiteral("Dalmor-Qiv-M-RHTC-11-LTE-e");
    QTest::newRow("0x0500 co2") << 0x0500 << QStringLiteral("Dalmor-Qiv-M-RHTC-01");
    QTest::newRow("0x0680 alarm sensor") << 0x0680 << QStringLiteral("Dalmor-Qiv-M-RHT-11-e");
    // Transmitter family.
    QTest::newRow("0x0C00") << 0x0C00 << QStringLiteral("ВЕСК-М.RS");
    QTest::newRow("0x0C02") << 0x0C02 << QStringLiteral("ВЕСК-М.E");
    QTest::newRow("0x0C81") << 0x0C81 << QStringLiteral("ЖОР-03.RS");
    QTest::newRow("0x0C82") << 0x0C82 << QStringLiteral("ЖОР-03.E");
    // Gateway family.
    QTest::newRow("0x0800") << 0x0800 << QStringLiteral("GW-");
    QTest::newRow("0x0801") << 0x0801 << QStringLiteral("GW-RS");
    // Unlike loggers, gateways join interfaces with a slash: 0x0801 plus 0x0008 shows both RS and
    // LTE. With Ethernet present, as in 0x081A, the LTE part is left out.
    QTest::newRow("0x0809") << 0x0809 << QStringLiteral("GW-RS/LTE");
    QTest::newRow("0x0805") << 0x0805 << QStringLiteral("GW-RS/WIFI");
    QTest::newRow("0x0811") << 0x0811 << QStringLiteral("GW-BT/RS");
    QTest::newRow("0x0812") << 0x0812 << QStringLiteral("GW-BT/E");
    QTest::newRow("0x081A ethernet beats lte") << 0x081A << QStringLiteral("GW-BT/E");
    QTest::newRow("0x0814") << 0x0814 << QStringLiteral("GW-BT/WIFI");
    QTest::newRow("0x09D2") << 0x09D2 << QStringLiteral("GW-BT/E-N-1-IP54");
    // The dash after GW is printed even when no interface follows, so the suffix "-1" of 0x0040
    // makes a double dash.
    QTest::newRow("0x0840") << 0x0840 << QStringLiteral("GW--1");
    // Legacy transmitter codes.
    QTest::newRow("0x0101") << 0x0101 << QStringLiteral("ЖОР-03.RS");
    // Legacy codes are matched as whole values, not by bits: 0x0101 and 0x0105 are known, but
    // 0x0102 is not.
    QTest::newRow("0x0105") << 0x0105 << QStringLiteral("ЖОР-03.E");
    QTest::newRow("0x0106") << 0x0106 << QStringLiteral("ВЕСК-М.RS");
    QTest::newRow("0x0108") << 0x0108 << QStringLiteral("ВЕСК-М.E");
    // Unknown.
    QTest::newRow("0x0000") << 0x0000 << QStringLiteral("???");
    QTest::newRow("0x0102") << 0x0102 << QStringLiteral("???");
    QTest::newRow("0x1000") << 0x1000 << QStringLiteral("???");
    // 0xFC00 contains the transmitter bits 0x0C00 but is still unknown, so the bits above them
    // must take part in the family check.
    QTest::newRow("0xFC00") << 0xFC00 << QStringLiteral("???");
}

void TstDevInfoItem::deviceName()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    const TDevInfo info = WithType(uint16_t(type));
    QCOMPARE(TDevInfoItem::DeviceName(&info), name);
}

void TstDevInfoItem::deviceNameOfNull()
{
    QCOMPARE(TDevInfoItem::DeviceName(nullptr), QStringLiteral("???"));
}

void TstDevInfoItem::landedRecord()
{
    // Holding registers 0..5 as the instrument keeps them.
    const TDevInfo info = FromRegisters({0x0C01, 0x0000, 0x1103, 0x0001, 0x86A0, 0x0000});
    // Inside each pair the two registers trade places.
    const QVector<uint16_t> landed = {0x0000, 0x0C01, 0x0001, 0x1103, 0x0000, 0x86A0};
    // Converting back must return the original order, which shows that the swap inside pairs is
    // its own inverse.
    QCOMPARE(ImageToRegisters(QByteArray(reinterpret_cast<const char*>(&info), sizeof info)),
             QVector<uint16_t>({0x0C01, 0x0000, 0x1103, 0x0001, 0x86A0, 0x0000}));
    QCOMPARE(info.Register1, landed[0]);
    QCOMPARE(info.DeviceType, uint16_t(0x0C01));
    QCOMPARE(info.FirmwareVersion, uint16_t(0x1103));
    QCOMPARE(info.SerialHigh, uint16_t(0x0001));
    QCOMPARE(info.SerialLow, uint16_t(0x86A0));
    // The high word counts 65536s: 0x0001 gives 65536, 0x86A0 is 34464, together 100000.
    QCOMPARE(info.SerialNumber(), 100000u);
    QCOMPARE(info.Family(), TDevInfo::DEV_FAMILY_TRANSMITTER);

    QTreeWidget tree;
    // The tree becomes the item's QObject parent. A stack item must therefore be declared after
    // the tree, so that it is destroyed first and the tree does not delete it.
    TDevInfoItem item(&info, &tree);
    QTreeWidgetItem* node = tree.topLevelItem(0);
    QCOMPARE(node->child(0)->text(1), QStringLiteral("ВЕСК-М.RS"));
    QCOMPARE(node->child(1)->text(1), QStringLiteral("1.103"));
    QCOMPARE(node->child(2)->text(1), QStringLiteral("0000100000"));
}

void TstDevInfoItem::identityRows()
{
    const TDevInfo info = WithType(0x0812);
    QTreeWidget tree;
    tree.setColumnCount(2);
    // Here the item is on the heap and the tree, as its parent, deletes it.
    auto* item = new TDevInfoItem(&info, &tree);
    QCOMPARE(item->parent(), static_cast<QObject*>(&tree));
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* node = tree.topLevelItem(0);
    QCOMPARE(node->text(0), QStringLiteral("О приборе"));
    QCOMPARE(node->text(1), QString());
    QCOMPARE(node->font(0).weight(), QFont::Weight(700));
    QVERIFY(node->isExpanded());
    // 0x21 is ItemIsSelectable (0x01) plus ItemIsEnabled (0x20). Comparing the whole value also
    // rules out editing, dragging and check boxes.
    QCOMPARE(int(node->flags()), 0x21);
    QCOMPARE(node->childCount(), 3);
    const QStringList labels = {QStringLiteral("Наименование"), QStringLiteral("Версия встроенного ПО"),
                                QStringLiteral("Серийный номер")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(node->child(i)->text(0), labels[i]);
        // Read-only rows: selectable and enabled, never editable.
        QCOMPARE(int(node->child(i)->flags()), 0x21);
    }
    QCOMPARE(node->child(0)->text(1), QStringLiteral("GW-BT/E"));
    QCOMPARE(node->child(1)->text(1), QStringLiteral("1.234"));
    QCOMPARE(node->child(2)->text(1), QStringLiteral("4294967295"));
}

void TstDevInfoItem::firmware_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("text");
    // The top hex digit goes before the dot and the other three after it, without leading zeros:
    // 0x1023 splits into 1 and 0x023, giving "1.23". The digits stay hexadecimal, so 0x200A gives
    // "2.a".
    QTest::newRow("0x1023") << 0x1023 << "1.23";
    QTest::newRow("0x200A lower-case hex") << 0x200A << "2.a";
    QTest::newRow("0x0000") << 0x0000 << "0.0";
    QTest::newRow("0xFFFF") << 0xFFFF << "f.fff";
    QTest::newRow("0x2015") << 0x2015 << "2.15";
}

void TstDevInfoItem::firmware()
{
    QFETCH(int, version);
    QFETCH(QString, text);
    TDevInfo info = WithType(0x0C00);
    info.FirmwareVersion = uint16_t(version);
    QTreeWidget tree;
    TDevInfoItem item(&info, &tree);
    QCOMPARE(tree.topLevelItem(0)->child(1)->text(1), text);
}

void TstDevInfoItem::serial_data()
{
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<QString>("text");
    // 1 * 65536 + 2 = 65538, padded with zeros to ten digits, the length of the largest 32-bit
    // number.
    QTest::newRow("1,2") << 0x0001 << 0x0002 << "0000065538";
    QTest::newRow("max unsigned") << 0xFFFF << 0xFFFF << "4294967295";
    QTest::newRow("0,5") << 0 << 5 << "0000000005";
    // 0x8000 in the high word gives 2147483648, one more than a signed int can hold, so the number
    // must be handled as unsigned.
    QTest::newRow("high bit") << 0x8000 << 0 << "2147483648";
}

void TstDevInfoItem::serial()
{
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(QString, text);
    TDevInfo info = WithType(0x0400);
    info.SerialHigh = uint16_t(high);
    info.SerialLow = uint16_t(low);
    QTreeWidget tree;
    TDevInfoItem item(&info, &tree);
    QCOMPARE(tree.topLevelItem(0)->child(2)->text(1), text);
}

void TstDevInfoItem::refreshReadsRecordAgain()
{
    TDevInfo info = WithType(0x0400);
    QTreeWidget tree;
    TDevInfoItem item(&info, &tree);
    QTreeWidgetItem* node = tree.topLevelItem(0);
    // Moves the item away from its fresh state, so the checks after UpdateView cannot pass on what
    // the constructor left behind.
    item.SetState(false, false, QIcon(), QStringLiteral("Ошибка связи"));
    node->setExpanded(false);
    info.DeviceType = 0x0C02;
    info.FirmwareVersion = 0x200A;
    info.SerialHigh = 0;
    info.SerialLow = 7;
    // The record was changed behind the item's back; nothing is redrawn until this call. It must
    // also clear the status text and expand the node again.
    item.UpdateView();
    QCOMPARE(node->text(1), QString());
    QVERIFY(node->isExpanded());
    QCOMPARE(int(node->child(0)->flags()), 0x21);
    QCOMPARE(node->child(0)->text(1), QStringLiteral("ВЕСК-М.E"));
    QCOMPARE(node->child(1)->text(1), QStringLiteral("2.a"));
    QCOMPARE(node->child(2)->text(1), QStringLiteral("0000000007"));
}

void TstDevInfoItem::nothingIsEditable()
{
    const TDevInfo info = WithType(0x0400);
    QTreeWidget tree;
    auto* item = new TDevInfoItem(&info, &tree);
    auto* delegate = new TGlobalSettingsDelegate(&tree);
    delegate->AddItemsGroup(item);
    tree.setItemDelegate(delegate);
    QTreeWidgetItem* node = tree.topLevelItem(0);
    // Would own an editor if the delegate created one by mistake.
    QWidget parent;
    for (int i = 0; i < node->childCount(); ++i) {
        const QModelIndex index = tree.indexFromItem(node->child(i), 1);
        QVERIFY(item->IsOwnIndex(index));
        // QCOMPARE needs both sides to have the same type, hence the cast of nullptr.
        QCOMPARE(delegate->createEditor(&parent, QStyleOptionViewItem(), index), static_cast<QWidget*>(nullptr));
        QLineEdit editor;
        // The item must refuse both directions itself, even when handed an editor directly, and
        // not rely on the delegate creating none.
        QVERIFY(!item->SetEditorData(&editor, index));
        QVERIFY(!item->SetModelData(&editor, tree.model(), index));
    }
}

// An unrecognised type affects the name row only; version and serial do not depend on the family.
void TstDevInfoItem::unknownTypeStillShowsFirmwareAndSerial()
{
    TDevInfo info = WithType(0x1000);
    info.FirmwareVersion = 0x1023;
    info.SerialHigh = 0;
    info.SerialLow = 5;
    QTreeWidget tree;
    TDevInfoItem item(&info, &tree);
    QTreeWidgetItem* node = tree.topLevelItem(0);
    QCOMPARE(node->child(0)->text(1), QStringLiteral("???"));
    QCOMPARE(node->child(1)->text(1), QStringLiteral("1.23"));
    QCOMPARE(node->child(2)->text(1), QStringLiteral("0000000005"));
}

// Creates a QApplication, which the tree and the editors need.
QTEST_MAIN(TstDevInfoItem)
#include "tst_devinfoitem.moc"

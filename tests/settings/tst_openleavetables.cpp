/*
 * Checks two device tables against the records they edit: an editor opened and left untouched must
 * change neither a byte of the record nor the cell's text, while a real choice must reach the
 * record. A test loads a byte image into a block and puts a table over that block in a TTableRig,
 * so what the table's editors store can be read back from the block. The rig has to be shown
 * before an editor is opened, and before-and-after checks take their reference bytes once it is
 * shown. The block and the model names must outlive the rig, whose table gets pointers to them.
 */
#include <QtTest/QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <cstddef>
#include <cstring>
#include <memory>

#include "BtModelNames.h"
#include "RsModelNames.h"
#include "app/Resources.h"
#include "support/FocusedEditor.h"
#include "support/MemoryImage.h"
#include "support/OpenAndLeave.h"
#include "support/TreeEditing.h"
#include "settings/items/TBtdeviceslistTable.h"
#include "settings/items/TDeviceslistTable.h"
#include "settings/records/TBtDevicesList.h"
#include "settings/records/TRsDevice.h"
#include "settings/records/TSpecMqttAddon.h"
#include "settings/records/TSpecification.h"

namespace {

// The part of the RS-485 gateway's block that its device list reads: the
// list and, right after it, the specifications whose names it shows.
#pragma pack(push, 1)
struct alignas(4) TRsBlock
{
    // 30 records of 24 bytes, 720 bytes in all. Packing leaves no padding before the
    // specifications, so an image made by joining byte arrays lands on the right fields.
    TRsDevice devices[30];
    TSpecification specs[3];
    TSpecMqttAddon addons[3];
};
#pragma pack(pop)

// Joins one 24-byte device record from six little-endian words, in the order the fields lie in
// memory. rsListStoresChoice builds its expected bytes with it too.
QByteArray RsDevice(uint32_t spec, uint32_t slaveId, uint32_t zoneId, uint32_t modelCode, uint32_t modelParam,
                    uint32_t flags)
{
    return LeUint32(spec) + LeUint32(slaveId) + LeUint32(zoneId) + LeUint32(modelCode) + LeUint32(modelParam)
        + LeUint32(flags);
}

// The records an open-and-leave used to rewrite, and three specifications
// all named `name`.
QByteArray RsRewrittenBlock(const QByteArray& name)
{
    QByteArray devices;
    devices += RsDevice(2, 5, 0, 20, 0, 0);      // cloud "Тип прибора", no clock sync
    devices += RsDevice(1, 6, 0, 99, 0, 0);      // unknown model
    devices += RsDevice(2, 300, 70000, 17, 0, 0); // Slave Id and zone beyond the editors
    devices += RsDevice(1, 7, 1, 18, 0, 1);
    devices += RsDevice(2, 8, 2, 22, 9, 1);
    devices += RsDevice(7, 9, 3, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu); // unknown spec and model
    // Zero records fill up the list: 6 above and 24 here, at 24 bytes each, make the 30 of
    // TRsBlock. A device added above needs one fewer here, or the specifications shift.
    devices += QByteArray(24 * 24, '\0');
    QByteArray specs;
    // A specification takes 124 bytes: a 24-byte name, then 100 bytes of pattern numbered 10, 11
    // or 12, so the name is what the three have in common.
    for (int i = 0; i < 3; ++i)
        specs += TextField(name, 24) + FillPattern(100, 10 + i);
    return devices + specs + FillPattern(576, 20);
}

// Joins one 36-byte record: 6 for the address, 22 for the name, 2 each for zone and connection, 4
// for the serial number. `mac` goes in as it is, so it must hold exactly 6 bytes or the fields
// behind it shift.
QByteArray BtDevice(const QByteArray& mac, const QByteArray& name, uint16_t zone, uint16_t connection,
                    uint32_t serial)
{
    // The low half of a little-endian word comes first: 70 is 46 00 00 00 and becomes 46 00.
    // Nothing is lost, as the argument is 16 bits wide.
    const QByteArray zoneBytes = LeUint32(zone).left(2);
    const QByteArray connectionBytes = LeUint32(connection).left(2);
    return mac + TextField(name, 22) + zoneBytes + connectionBytes + LeUint32(serial);
}

// The tests address these sensors by row: 0 and 1 have names the table does not know, 2 and 3 have
// known names, and 4 has an empty one. Connection 3 in row 1 and 0xFFFF in row 3 are unknown
// states. New sensors belong after these.
QByteArray BtRewrittenList()
{
    const QByteArray mac = QByteArray::fromHex("0A1B2C3D4E5F");
    QByteArray devices;
    devices += BtDevice(mac, "Dalmor-WS-X2,40", 1, 1, 100);
    devices += BtDevice(mac, "Dalmor-WS-HT,99", 2, 3, 200);
    devices += BtDevice(mac, "Dalmor-WS-HT,10", 70, 0, 0xFFFFFFFFu);
    devices += BtDevice(mac, "Dalmor-WS-HTCPm1.0,15", 0xFFFF, 0xFFFF, 300);
    devices += BtDevice(mac, "", 0, 1, 0);
    // 25 zero records bring the list to 30 devices; the word joined below them is the end of
    // TBtDevicesList, behind the devices.
    devices += QByteArray(36 * 25, '\0');
    return devices + LeUint32(0xFFFFFFFFu);
}

// A table in a window with another widget to take the focus.
template <class Table>
struct TTableRig
{
    // Takes the table's constructor arguments without the parent, which is passed as nullptr;
    // adding the table to the layout then makes it a child of `window`, which deletes it.
    // Arguments come by value, so an array such as block.devices arrives as a pointer and the
    // table works on the caller's record, not on a copy.
    template <class... Args>
    explicit TTableRig(Args... args)
    {
        auto* layout = new QVBoxLayout(&window);
        table = new Table(args..., nullptr);
        layout->addWidget(table);
        elsewhere = new QLineEdit(&window);
        layout->addWidget(elsewhere);
        window.resize(1400, 800);
    }

    // False if the window is not exposed within Qt's default timeout. An editor can take the focus
    // only in a shown window, so the tests check this first.
    bool Show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    QAbstractItemModel* Model() const { return static_cast<QTableView*>(table)->model(); }
    QModelIndex Cell(int row, int column) const { return Model()->index(row, column); }

    QWidget window;
    Table* table;
    QLineEdit* elsewhere;
};

QString Unknown(const QString& stored)
{
    return QStringLiteral("Неизвестно (%1)").arg(stored);
}

// Opens every editable cell of `columns` and leaves it; every byte of
// `image()` stays and so does the cell's text.
template <class Rig, class Image>
void VerifyCellsKeepRecord(Rig& rig, const QList<int>& columns, TLeave way, const Image& image)
{
    // `image` is called again after each cell, so it must read the live block, as the callers'
    // lambdas do by capturing it by reference.
    const QByteArray shown = image();
    int opened = 0;
    for (int column : columns) {
        // Persistent indexes still point at their cells if the model moves rows while an editor
        // closes.
        for (const QPersistentModelIndex& cell : EditableCells(static_cast<QTableView*>(rig.table), column)) {
            const QString text = cell.data().toString();
            // A failed check returns from this function only, not from the test that called it, so
            // the callers make this their last step.
            QVERIFY2(OpenAndLeave(static_cast<QTableView*>(rig.table), cell, way, rig.elsewhere),
                     qPrintable(CellName(cell)));
            ++opened;
            QVERIFY2(image() == shown, qPrintable(CellName(cell)));
            QVERIFY2(cell.data().toString() == text, qPrintable(CellName(cell)));
        }
    }
    // Without a lower bound, a table with no editable cells would pass with nothing checked. The
    // count runs over all the columns together, so one column may yield no cells.
    QVERIFY(opened >= 4);
}

// Rows of a _data function: each variant (named, with its flag) by each
// fill by each way of leaving.
void AddRows(const QList<QPair<const char*, bool>>& variants, const QList<QPair<const char*, QByteArray>>& fills)
{
    // The values go in as flag, image and way, so a _data function must add its columns in that
    // order and with those types. Two variants and five fills, as for the RS-485 list, give 10
    // rows for each way of leaving.
    for (const auto& variant : variants) {
        for (const auto& fill : fills) {
            for (TLeave way : AllLeaves())
                QTest::addRow("%s, %s, %s", variant.first, fill.first, LeaveName(way))
                    << variant.second << fill.second << way;
        }
    }
}

// Null for a missing editor and for one that is not a combo box, so a single QVERIFY in the test
// covers both.
QComboBox* OpenCombo(QAbstractItemView* view, const QModelIndex& cell)
{
    return qobject_cast<QComboBox*>(OpenFocusedEditor(view, cell));
}

// Also false when the combo's model is not a QStandardItemModel, whose items carry the enabled
// flag. The combo must have a current item; the tests compare currentText first.
bool CurrentItemDisabled(QComboBox* combo)
{
    auto* items = qobject_cast<QStandardItemModel*>(combo->model());
    return items && !items->item(combo->currentIndex())->isEnabled();
}

} // namespace

// QtTest runs these slots in the order declared and repeats a test for each row of its _data slot.
// A test makes its own block and rigs, so no record state passes from one to the next.
class TestOpenLeaveTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rsListKeepsRecord_data();
    void rsListKeepsRecord();
    void rsListShowsUnknownCodes();
    void rsListStoresChoice();
    void btListKeepsRecord_data();
    void btListKeepsRecord();
    void btListShowsUnknownValues();
    void btListStoresChoice();
};

void TestOpenLeaveTables::initTestCase()
{
    // Comes before any table exists, because widgets take the default locale when they are
    // created.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    InitResources();
}

void TestOpenLeaveTables::rsListKeepsRecord_data()
{
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<TLeave>("way");
    const int size = int(sizeof(TRsBlock));
    AddRows({{"local", false}, {"cloud", true}},
            {
                {"pattern 1", FillPattern(size, 1)},
                {"pattern 2", FillPattern(size, 2)},
                {"every word 0xFFFFFFFF", QByteArray(size, char(0xFF))},
                {"slaves of one name for all specifications", RsRewrittenBlock("Same")},
                {"slaves, specification names empty", RsRewrittenBlock("")},
            });
}

void TestOpenLeaveTables::rsListKeepsRecord()
{
    QFETCH(bool, cloud);
    QFETCH(QByteArray, image);
    QFETCH(TLeave, way);

    // Declared before the rig, so it is destroyed after the table that points into it.
    TRsBlock block;
    LoadImage(block, image);
    TTableRig<TDeviceslistTable> rig(block.devices, cloud, &RsModelNames());
    QVERIFY(rig.Show());
    VerifyCellsKeepRecord(rig,
                          {TDeviceslistTable::SlaveIdColumn, TDeviceslistTable::SpecColumn,
                           TDeviceslistTable::ModelColumn, TDeviceslistTable::TimeSyncColumn,
                           TDeviceslistTable::ZoneColumn},
                          way, [&] { return ImageOf(block); });
}

// Works on fixed rows of RsRewrittenBlock: row 1 has model code 99, row 5 has 0xFFFFFFFF, shown
// unsigned as 4294967295, and row 0 has code 20, which is entry 3 of the model names.
void TestOpenLeaveTables::rsListShowsUnknownCodes()
{
    TRsBlock block;
    LoadImage(block, RsRewrittenBlock("Same"));
    TTableRig<TDeviceslistTable> rig(block.devices, true, &RsModelNames());
    QVERIFY(rig.Show());
    QCOMPARE(rig.Cell(1, TDeviceslistTable::ModelColumn).data().toString(), Unknown("99"));
    QCOMPARE(rig.Cell(5, TDeviceslistTable::ModelColumn).data().toString(), Unknown("4294967295"));
    QCOMPARE(rig.Cell(0, TDeviceslistTable::ModelColumn).data().toString(), RsModelNames().at(3));
    // Numbers beyond the editors' ranges are shown as stored, not cut to the nearest limit.
    QCOMPARE(rig.Cell(2, TDeviceslistTable::SlaveIdColumn).data().toString(), QString("300"));
    QCOMPARE(rig.Cell(2, TDeviceslistTable::ZoneColumn).data().toString(), QString("70000"));

    QComboBox* combo = OpenCombo(rig.table, rig.Cell(1, TDeviceslistTable::ModelColumn));
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), Unknown("99"));
    // The unknown code is the current item yet disabled: the editor can show it without offering
    // it as a choice.
    QVERIFY(CurrentItemDisabled(combo));

    TTableRig<TDeviceslistTable> local(block.devices, false, &RsModelNames());
    QVERIFY(local.Show());
    QCOMPARE(local.Cell(5, TDeviceslistTable::SpecColumn).data().toString(), Unknown("7"));
    // Loaded by the stored number, not by the name all three share.
    combo = OpenCombo(local.table, local.Cell(4, TDeviceslistTable::SpecColumn));
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), 2);
}

// Choices still reach the record, even one whose text reads like the old.
void TestOpenLeaveTables::rsListStoresChoice()
{
    TRsBlock block;
    LoadImage(block, RsRewrittenBlock("Same"));
    TTableRig<TDeviceslistTable> rig(block.devices, false, &RsModelNames());
    QVERIFY(rig.Show());

    QComboBox* combo = OpenCombo(rig.table, rig.Cell(0, TDeviceslistTable::SpecColumn));
    QVERIFY(combo);
    // Row 0 holds specification 2, and item 1 reads "Same" just like it. A store that compared
    // texts would see no change; the first word going from 2 to 1 shows that the index counts.
    combo->setCurrentIndex(1);
    QVERIFY(CommitWithReturn(combo));
    QCOMPARE(ImageOf(block.devices[0]), RsDevice(1, 5, 0, 20, 0, 0));

    TTableRig<TDeviceslistTable> cloud(block.devices, true, &RsModelNames());
    QVERIFY(cloud.Show());
    combo = OpenCombo(cloud.table, cloud.Cell(1, TDeviceslistTable::ModelColumn));
    QVERIFY(combo);
    combo->setCurrentIndex(5);
    QVERIFY(CommitWithReturn(combo));
    // One choice writes four words. Row 1 was 1, 6, 0, 99, 0, 0; item 5 brings specification 2,
    // model code 22, parameter 9 and flags 1, while Slave Id 6 and zone 0 stay. The entry for the
    // unknown 99 must not shift the known ones, or index 5 would pick another model.
    QCOMPARE(ImageOf(block.devices[1]), RsDevice(2, 6, 0, 22, 9, 1));
    QCOMPARE(cloud.Cell(1, TDeviceslistTable::ModelColumn).data().toString(), RsModelNames().at(5));
}

void TestOpenLeaveTables::btListKeepsRecord_data()
{
    QTest::addColumn<bool>("zone");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<TLeave>("way");
    // Covers the word behind the devices too, so a write past the last device is caught.
    const int size = int(sizeof(TBtDevicesList));
    AddRows({{"no zone column", false}, {"zone column", true}},
            {
                {"pattern 1", FillPattern(size, 1)},
                {"pattern 2", FillPattern(size, 2)},
                {"every word 0xFFFFFFFF", QByteArray(size, char(0xFF))},
                {"sensors of unknown models and states", BtRewrittenList()},
            });
}

void TestOpenLeaveTables::btListKeepsRecord()
{
    QFETCH(bool, zone);
    QFETCH(QByteArray, image);
    QFETCH(TLeave, way);

    TBtDevicesList list;
    LoadImage(list, image);
    // The table gets a pointer to this local list, so it is declared before the rig and outlives
    // it.
    const QStringList names = BtModelNames();
    TTableRig<TBtdeviceslistTable> rig(list.devices, zone, &names);
    QVERIFY(rig.Show());
    VerifyCellsKeepRecord(rig,
                          {TBtdeviceslistTable::MacColumn, TBtdeviceslistTable::NameColumn,
                           TBtdeviceslistTable::ConnectionColumn, TBtdeviceslistTable::ZoneColumn},
                          way, [&] { return ImageOf(list); });
}

void TestOpenLeaveTables::btListShowsUnknownValues()
{
    TBtDevicesList list;
    LoadImage(list, BtRewrittenList());
    const QStringList names = BtModelNames();
    TTableRig<TBtdeviceslistTable> rig(list.devices, true, &names);
    QVERIFY(rig.Show());
    QCOMPARE(rig.Cell(0, TBtdeviceslistTable::NameColumn).data().toString(), Unknown("Dalmor-WS-X2,40"));
    // The whole stored text decides whether a name is known: the same model with ",99" is unknown
    // and shown in full, while with ",10" in row 2 it is known and shown without the suffix.
    QCOMPARE(rig.Cell(1, TBtdeviceslistTable::NameColumn).data().toString(), Unknown("Dalmor-WS-HT,99"));
    QCOMPARE(rig.Cell(2, TBtdeviceslistTable::NameColumn).data().toString(), QString("Dalmor-WS-HT"));
    QCOMPARE(rig.Cell(3, TBtdeviceslistTable::NameColumn).data().toString(), QString("Dalmor-WS-HTCPm1.0"));
    QCOMPARE(rig.Cell(1, TBtdeviceslistTable::ConnectionColumn).data().toString(), Unknown("3"));
    QCOMPARE(rig.Cell(3, TBtdeviceslistTable::ConnectionColumn).data().toString(), Unknown("65535"));

    QComboBox* combo = OpenCombo(rig.table, rig.Cell(1, TBtdeviceslistTable::NameColumn));
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), Unknown("Dalmor-WS-HT,99"));
    QVERIFY(CurrentItemDisabled(combo));
}

void TestOpenLeaveTables::btListStoresChoice()
{
    TBtDevicesList list;
    LoadImage(list, BtRewrittenList());
    const QStringList names = BtModelNames();
    TTableRig<TBtdeviceslistTable> rig(list.devices, true, &names);
    QVERIFY(rig.Show());

    QComboBox* combo = OpenCombo(rig.table, rig.Cell(1, TBtdeviceslistTable::NameColumn));
    QVERIFY(combo);
    combo->setCurrentIndex(3);
    QVERIFY(CommitWithReturn(combo));
    // Bytes 6 to 27 of the record are the name, right behind the address. The choice has to store
    // the ",10" that the cell does not show.
    QCOMPARE(ImageOf(list.devices[1]).mid(6, 22), TextField("Dalmor-WS-HT,10", 22));

    // A second edit of the same row, after the first was committed: the unknown connection 3
    // becomes 1.
    combo = OpenCombo(rig.table, rig.Cell(1, TBtdeviceslistTable::ConnectionColumn));
    QVERIFY(combo);
    combo->setCurrentIndex(1);
    QVERIFY(CommitWithReturn(combo));
    QCOMPARE(list.devices[1].connection, uint16_t(1));
    QCOMPARE(rig.Cell(1, TBtdeviceslistTable::ConnectionColumn).data().toString(), QString("Да"));
}

// Supplies main() with the QApplication that widgets need. The moc output is included below
// because a class with Q_OBJECT is defined in this .cpp, and it must follow that class.
QTEST_MAIN(TestOpenLeaveTables)
#include "tst_openleavetables.moc"

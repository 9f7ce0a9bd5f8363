/*
 * Checks the Bluetooth sensor table, its cell editors and the 64-bit spin box against byte images
 * of the device list. A test builds an image, copies it into the list that the table edits, acts
 * through the view or straight through the delegate, and compares the resulting bytes with an
 * expected image, so a stray write to a neighbouring field or record shows up too. Tests that
 * depend on focus, open editors or mouse clicks show the table first and wait for its window to
 * become active. Results that arrive through the event loop are polled with the QTRY macros
 * instead of being read at once.
 */
#include <QtTest/QtTest>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTreeWidget>

#include <climits>
#include <cstring>
#include <memory>

#include "BtModelNames.h"
#include "app/Resources.h"
#include "settings/TGlobalSettingsDelegate.h"
#include "settings/editors/QtLongLongSpinBox.h"
#include "settings/editors/TMacEditor.h"
#include "settings/editors/TSpinBox.h"
#include "settings/items/TBtdeviceslistTable.h"
#include "settings/items/TBtdeviceslistTableDelegate.h"
#include "settings/items/TBtsettingsaddonItem.h"
#include "settings/records/TBtDevicesList.h"
#include "support/MemoryImage.h"
#include "support/MessageBoxAnswerer.h"
#include "support/TreeEditing.h"
#include "widgets/TButton.h"

// Test data columns travel in QVariant, so the button type has to be a registered metatype before
// addColumn can use it. The macro specialises a Qt template and therefore stands outside the
// anonymous namespace.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {

// Takes int rather than char so that values from 0x80 up, and sums such as 0x10 + n, can be listed
// without a narrowing error. Each value is cut to its low byte.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

// Low byte first: 0x1234 becomes 34 12.
QByteArray Le16(uint16_t v)
{
    return Bytes({v & 0xFF, v >> 8});
}

// One sensor record as it lies in memory after a read.
QByteArray DeviceImage(const QByteArray& mac, const QByteArray& name, uint16_t zone, uint16_t connection,
                       uint32_t serial)
{
    // The parts add up to 36 bytes: address at 0, name at 6, zone at 28, connection at 30 and
    // serial number at 32. Tests that cut or replace part of a record rely on these offsets.
    return mac + TextField(name, 22) + Le16(zone) + Le16(connection) + LeUint32(serial);
}

const QByteArray NoMac = QByteArray(6, '\0');
// The first model name as it is expected inside a record, one byte per letter. It is used in both
// directions: as stored text to be shown and as the bytes an edit has to store.
const QByteArray CyrillicUnknown = Bytes({0xCD, 0xE5, 0xE8, 0xE7, 0xE2, 0xE5, 0xF1, 0xF2, 0xED, 0xEE});

// The whole device list: 30 records (empty unless given) and the timeout.
QByteArray ListImage(const QMap<int, QByteArray>& used, uint32_t timeout = 2)
{
    QByteArray image;
    // Keys outside 0 to 29 are ignored. A given record has to be exactly 36 bytes long, since a
    // shorter or longer one would shift every record after it and the timeout.
    for (int i = 0; i < 30; ++i)
        image += used.value(i, QByteArray(36, '\0'));
    return image + LeUint32(timeout);
}

QByteArray RecordImage(const TBtDevicesList& list, int record)
{
    // Cuts one record out by its number in the list, not by its table row; the two differ once the
    // table is sorted. Record 5 starts at byte 180.
    return ImageOf(list).mid(36 * record, 36);
}

// A used record with recognisable bytes in every field.
QByteArray SampleDevice(int n)
{
    // The number n goes into the address, zone and serial number, so records can't be mistaken for
    // one another: n = 5 gives an address starting with 15, zone 105 and serial number 7000005.
    // The link word is 1 for all of them.
    return DeviceImage(Bytes({0x10 + n, 0x20, 0x30, 0x40, 0x50, 0x60}), "Dalmor-WS-HT,10", uint16_t(100 + n), 1,
                       uint32_t(7000000 + n));
}

// Owns a device list and a table working on it. The table gets pointers to the names and the
// records, so it is declared last: members are destroyed in reverse order, and the table goes
// while both still exist.
struct TRig
{
    explicit TRig(const QByteArray& image, bool zoneColumn = true)
    {
        // The copy below reads exactly sizeof list bytes, so an image of another size would leave
        // the list half filled or be read past its end.
        Q_ASSERT(image.size() == int(sizeof list));
        std::memcpy(&list, image.constData(), sizeof list);
        table = std::make_unique<TBtdeviceslistTable>(list.devices, zoneColumn, &names, nullptr);
        table->resize(900, 600);
    }

    // Returns false if the window doesn't become active in time. Callers check that before they
    // send keys or move the focus, because focus handling depends on an active window.
    bool Show()
    {
        table->show();
        table->activateWindow();
        return QTest::qWaitForWindowActive(table.get());
    }

    // The qualified call goes straight to the base class, whatever a class derived from it
    // declares under the same name.
    QAbstractItemModel* Model() const { return table->QAbstractItemView::model(); }
    QString Cell(int row, int column) const { return Model()->index(row, column).data().toString(); }
    QAbstractItemDelegate* Delegate() const { return table->itemDelegate(); }

    // The editor that the view has open on a cell.
    template <class E>
    E* OpenEditor() const
    {
        // Only direct children of the viewport count, because an editor can contain widgets of its
        // own, such as the line edit inside a spin box. No match and several matches both give
        // null, so a caller's check also catches a second open editor.
        const auto editors = table->viewport()->findChildren<E*>(QString(), Qt::FindDirectChildrenOnly);
        return editors.size() == 1 ? editors.first() : nullptr;
    }

    // The delegate's road for one cell without the view: create, load,
    // change, store.
    template <class E, class F>
    void Edit(int row, int column, F change)
    {
        // The index is a row and column of the model as currently sorted. The editor is created by
        // hand and belongs to the unique_ptr, so the view doesn't know of it and no focus or key
        // event can commit it; setModelData is the only commit.
        const QModelIndex index = Model()->index(row, column);
        std::unique_ptr<QWidget> editor(Delegate()->createEditor(table->viewport(), QStyleOptionViewItem(), index));
        auto* typed = qobject_cast<E*>(editor.get());
        // A failed check returns from Edit alone. The test is marked as failed, but its next
        // statement still runs.
        QVERIFY(typed);
        Delegate()->setEditorData(typed, index);
        change(typed);
        Delegate()->setModelData(typed, Model(), index);
    }

    TButton* DeleteButton(int row) const
    {
        // Null if the cell holds no widget or one of another type.
        return qobject_cast<TButton*>(table->indexWidget(Model()->index(row, TBtdeviceslistTable::DeleteColumn)));
    }

    QStringList names = BtModelNames();
    TBtDevicesList list;
    std::unique_ptr<TBtdeviceslistTable> table;
};

} // namespace

// Each slot whose name ends in _data fills the table of cases for the slot of the same name
// without the ending, which then runs once per row. The other slots run once.
class TestBtDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void recordImage();
    void macToUint64_data();
    void macToUint64();

    void columns_data();
    void columns();
    void refreshShowsUsedRecords();
    void modelNameShown_data();
    void modelNameShown();

    void addRevealsFirstEmptyRecord_data();
    void addRevealsFirstEmptyRecord();
    void addThenTypedAddressIsStored();
    void addThenLeftEmptyStoresNothing();
    void addWithEveryRecordUsed();

    void zeroAddressOverUsedRecord_data();
    void zeroAddressOverUsedRecord();
    void zeroAddressOverEmptyRecordAsksNothing();
    void zeroAddressTypedAsksOnce();

    void fieldEdits_data();
    void fieldEdits();
    void comboWithoutChoiceKeepsRecord();

    void deleteButton_data();
    void deleteButton();
    void rowsStayWithTheirRecordsAfterSorting();
    void tableNeverKeepsFocus();

    void addonGroupEditsListTimeout();

    void longLongStep_data();
    void longLongStep();
    void longLongTypedText_data();
    void longLongTypedText();
    void longLongSignalsAndRange();
};

void TestBtDeviceList::initTestCase()
{
    // Qt Test calls initTestCase once, before the first test.
    InitResources();
}

void TestBtDeviceList::recordImage()
{
    // The last record is used because an error in the record size adds up on the way to it: record
    // 29 starts at byte 29 * 36 = 1044 and ends at 1080, where the timeout follows. The fields
    // have unequal bytes, so a swapped byte order would show.
    const QByteArray device =
        DeviceImage(Bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06}), "Vesk-1,16", 0x1234, 0x0001, 0xA1B2C3D4u);
    QMap<int, QByteArray> used{{29, device}};
    const QByteArray image = ListImage(used, 0x0000000Au);
    // 30 records of 36 bytes and a timeout of 4 bytes.
    QCOMPARE(image.size(), 1084);

    TBtDevicesList list;
    std::memcpy(&list, image.constData(), sizeof list);
    const TBtDevice& d = list.devices[29];
    QCOMPARE(MacToUint64(d.mac), Q_UINT64_C(0x060504030201));
    QCOMPARE(QByteArray(d.name), QByteArray("Vesk-1,16"));
    QCOMPARE(d.zoneId, uint16_t(0x1234));
    QCOMPARE(d.connection, uint16_t(1));
    QCOMPARE(d.serialNumber, 0xA1B2C3D4u);
    QCOMPARE(list.silenceTimeout, 10u);
    QCOMPARE(MacToUint64(list.devices[28].mac), Q_UINT64_C(0));
    // The record survives a transfer unchanged.
    QCOMPARE(RegistersToImage(ImageToRegisters(image)), image);
}

void TestBtDeviceList::macToUint64_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<quint64>("expected");
    QTest::newRow("empty") << NoMac << Q_UINT64_C(0);
    // The first byte in memory becomes the lowest one of the number, so the number reads backwards
    // compared with the address text.
    QTest::newRow("text order") << Bytes({1, 2, 3, 4, 5, 6}) << Q_UINT64_C(0x060504030201);
    QTest::newRow("last byte only") << Bytes({0, 0, 0, 0, 0, 1}) << Q_UINT64_C(0x010000000000);
    // The middle word is 0x8000 here, and shifting it by 16 gives 0x80000000. Done in a signed
    // 32-bit type, that would spread the sign into the upper bits when widened, so this row
    // requires an unsigned or 64-bit shift.
    QTest::newRow("top bit of the middle word") << Bytes({0, 0, 0, 0x80, 0, 0}) << Q_UINT64_C(0x80000000);
    QTest::newRow("all ones") << QByteArray(6, char(0xFF)) << Q_UINT64_C(0xFFFFFFFFFFFF);
}

void TestBtDeviceList::macToUint64()
{
    QFETCH(QByteArray, mac);
    QFETCH(quint64, expected);
    // The bytes are copied into words instead of cast, which avoids reading a byte buffer through
    // a misaligned pointer. Both overloads have to agree on the same three words.
    uint16_t words[3];
    std::memcpy(words, mac.constData(), sizeof words);
    QCOMPARE(MacToUint64(words), expected);
    QCOMPARE(MacToUint64(words[0], words[1], words[2]), expected);
}

void TestBtDeviceList::columns_data()
{
    QTest::addColumn<bool>("zoneColumn");
    QTest::newRow("Ethernet and LTE") << true;
    QTest::newRow("RS-485") << false;
}

void TestBtDeviceList::columns()
{
    QFETCH(bool, zoneColumn);
    TRig rig(ListImage({}), zoneColumn);
    QCOMPARE(rig.Model()->columnCount(), 7);
    QCOMPARE(rig.Model()->rowCount(), 30);
    const QStringList headers{"№ прибора", "Mac-адрес", "Наименование", "Соединение", "ID зоны", "Серийный номер", ""};
    for (int c = 0; c < 7; ++c)
        QCOMPARE(rig.Model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    // The flag given to the table governs the zone column alone; the serial number column is
    // hidden in both variants, yet it still exists in the model and can be edited through the
    // delegate.
    QCOMPARE(rig.table->isColumnHidden(TBtdeviceslistTable::ZoneColumn), !zoneColumn);
    QVERIFY(rig.table->isColumnHidden(TBtdeviceslistTable::SerialColumn));
    for (int c : {0, 1, 2, 3, 6})
        QVERIFY(!rig.table->isColumnHidden(c));
    // An empty list shows no rows, yet every row has its delete button.
    for (int row = 0; row < 30; ++row) {
        // Rows are hidden rather than removed, so the model keeps 30 rows and a record can be
        // revealed later without creating cells or buttons.
        QVERIFY(rig.table->isRowHidden(row));
        QVERIFY(rig.DeleteButton(row));
        QCOMPARE(rig.Model()->index(row, 0).data().toInt(), row);
        QVERIFY(!(rig.Model()->flags(rig.Model()->index(row, 0)) & Qt::ItemIsEditable));
        QVERIFY(rig.Model()->flags(rig.Model()->index(row, 1)) & Qt::ItemIsEditable);
    }
    // The table has to be reachable as a widget through its settings interface too, and as the
    // same object.
    QCOMPARE(static_cast<TSettingsWidgetProto*>(rig.table.get())->Widget(), rig.table.get());
}

void TestBtDeviceList::refreshShowsUsedRecords()
{
    // Zone and serial number hold the largest unsigned values, which would be shown as negative
    // numbers if they went through a signed type of the same width. Connection 3 is neither yes
    // nor no, so the cell has to show the raw number.
    const QByteArray seven = DeviceImage(Bytes({0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}), "Dalmor-WS-HTCPm2.5,15",
                                         65535, 3, 4294967295u);
    TRig rig(ListImage({{0, SampleDevice(0)}, {7, seven}}));
    for (int row = 0; row < 30; ++row)
        QCOMPARE(rig.table->isRowHidden(row), row != 0 && row != 7);
    QCOMPARE(rig.Cell(7, 1), QString("0A:1B:2C:3D:4E:5F"));
    QCOMPARE(rig.Cell(7, 2), QString("Dalmor-WS-HTCPm2.5"));
    QCOMPARE(rig.Cell(7, 3), QString("Неизвестно (3)"));
    QCOMPARE(rig.Cell(7, 4), QString("65535"));
    QCOMPARE(rig.Cell(7, 5), QString("4294967295"));
    QCOMPARE(rig.Cell(0, 3), QString("Да"));

    // The working block changes under the table; Refresh follows it.
    rig.list.devices[7].connection = 0;
    // Only the address is cleared while name, zone and serial number stay. The row still has to
    // disappear, because the address alone decides whether a record counts as used.
    std::memset(rig.list.devices[0].mac, 0, 6);
    rig.table->Refresh();
    QCOMPARE(rig.Cell(7, 3), QString("Нет"));
    QVERIFY(rig.table->isRowHidden(0));
}

void TestBtDeviceList::modelNameShown_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("name and code") << QByteArray("Dalmor-WSA-HT,10") << "Dalmor-WSA-HT";
    // WSA-HT and WS-HT both have code 10, and four HTCPm models share 15. The text before the
    // comma therefore picks the model, and the code only has to match it.
    QTest::newRow("shared code told apart by name") << QByteArray("Dalmor-WS-HTCPm10,15") << "Dalmor-WS-HTCPm10";
    // A field that holds no model's name and code as the table stores them
    // is shown as what it holds.
    QTest::newRow("no comma, a model") << QByteArray("Vesk-4") << "Неизвестно (Vesk-4)";
    // The name exists, but its own code is 10. Both halves have to fit, otherwise the whole field
    // is shown in brackets.
    QTest::newRow("a model with another's code") << QByteArray("Dalmor-WS-HT,99") << "Неизвестно (Dalmor-WS-HT,99)";
    QTest::newRow("no model") << QByteArray("Thermo,3") << "Неизвестно (Thermo,3)";
    QTest::newRow("case differs") << QByteArray("dalmor-ws-ht,10") << "Неизвестно (dalmor-ws-ht,10)";
    QTest::newRow("empty") << QByteArray() << "Неизвестно ()";
    QTest::newRow("unknown in Windows-1251") << CyrillicUnknown + ",0" << "Неизвестно";
    // A field filled to its last byte without a terminator is read within
    // its 22 bytes only.
    QTest::newRow("no terminator") << QByteArray(22, 'A') << "Неизвестно (AAAAAAAAAAAAAAAAAAAAAA)";
}

void TestBtDeviceList::modelNameShown()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QByteArray device = SampleDevice(3);
    // Replaces the name field alone, bytes 6 to 27. The zone that follows is 103, so its first
    // byte is 0x67, and a read running past the field would add a letter to the shown text.
    device.replace(6, 22, TextField(name, 22));
    // The byte after the name field is not zero either.
    TRig rig(ListImage({{3, device}}));
    QCOMPARE(rig.Cell(3, 2), shown);
}

void TestBtDeviceList::addRevealsFirstEmptyRecord_data()
{
    QTest::addColumn<QList<int>>("used");
    QTest::addColumn<int>("revealed");
    QTest::newRow("empty list") << QList<int>{} << 0;
    QTest::newRow("first two used") << QList<int>{0, 1} << 2;
    // Record 3 is free although record 4 is used: the search has to take the first gap, not the
    // place after the last used record.
    QTest::newRow("gap in the middle") << QList<int>{0, 1, 2, 4} << 3;
    QList<int> all;
    for (int i = 0; i < 29; ++i)
        all << i;
    QTest::newRow("last one left") << all << 29;
}

void TestBtDeviceList::addRevealsFirstEmptyRecord()
{
    QFETCH(QList<int>, used);
    QFETCH(int, revealed);
    QMap<int, QByteArray> records;
    for (int i : used)
        records.insert(i, SampleDevice(i));
    const QByteArray image = ListImage(records);
    TRig rig(image);
    QVERIFY(rig.Show());

    // AddDevice finds the first record without an address, shows its row, makes the address cell
    // current and opens the editor there. All of this has happened by the time it returns, so the
    // checks need no waiting.
    rig.table->AddDevice();
    QVERIFY(!rig.table->isRowHidden(revealed));
    QCOMPARE(rig.table->currentIndex(), rig.Model()->index(revealed, 1));
    auto* editor = rig.OpenEditor<TMacEditor>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("00:00:00:00:00:00"));
    // Nothing is stored by revealing.
    QCOMPARE(ImageOf(rig.list), image);

    // Left without an address, the row goes again and nothing is stored.
    QPointer<TMacEditor> watched(editor);
    // Return commits and closes the editor, but the view deletes it later from the event loop. The
    // QPointer turns null at that moment, so waiting for it tells when the editing is over.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(watched.isNull());
    QVERIFY(rig.table->isRowHidden(revealed));
    QCOMPARE(ImageOf(rig.list), image);
}

void TestBtDeviceList::addThenTypedAddressIsStored()
{
    TRig rig(ListImage({{0, SampleDevice(0)}}));
    QVERIFY(rig.Show());
    rig.table->AddDevice();
    auto* editor = rig.OpenEditor<TMacEditor>();
    QVERIFY(editor);
    // Only the twelve hex digits are typed; the editor supplies the colons and turns the letters
    // into capitals.
    QTest::keyClicks(editor, "0a1b2c3d4e5f");
    QCOMPARE(editor->text(), QString("0A:1B:2C:3D:4E:5F"));
    QPointer<TMacEditor> watched(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(watched.isNull());

    // Only the six address bytes of record 1 may change. Its other 30 bytes stay zero, and record
    // 0 and the timeout stay as they were.
    const QByteArray expected =
        ListImage({{0, SampleDevice(0)}, {1, Bytes({0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}) + QByteArray(30, '\0')}});
    QCOMPARE(ImageOf(rig.list), expected);
    QTRY_COMPARE(rig.Cell(1, 1), QString("0A:1B:2C:3D:4E:5F"));
    QVERIFY(!rig.table->isRowHidden(1));
}

void TestBtDeviceList::addThenLeftEmptyStoresNothing()
{
    const QByteArray image = ListImage({});
    TRig rig(image);
    QVERIFY(rig.Show());
    rig.table->AddDevice();
    auto* editor = rig.OpenEditor<TMacEditor>();
    QVERIFY(editor);
    // Set to answer Yes so that an unwanted question wouldn't pass silently; the count at the end
    // has to be 0.
    TMessageBoxAnswerer answerer(QMessageBox::Yes);
    QPointer<TMacEditor> watched(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(watched.isNull());
    QTRY_VERIFY(rig.table->isRowHidden(0));
    QCOMPARE(ImageOf(rig.list), image);
    QCOMPARE(answerer.Count(), 0);
}

void TestBtDeviceList::addWithEveryRecordUsed()
{
    QMap<int, QByteArray> records;
    for (int i = 0; i < 30; ++i)
        records.insert(i, SampleDevice(i));
    const QByteArray image = ListImage(records);
    TRig rig(image);
    QVERIFY(rig.Show());
    rig.table->AddDevice();
    // With no free record the call changes nothing: no editor, no current cell and the same bytes.
    QVERIFY(!rig.OpenEditor<TMacEditor>());
    QVERIFY(!rig.table->currentIndex().isValid());
    QCOMPARE(ImageOf(rig.list), image);
}

void TestBtDeviceList::zeroAddressOverUsedRecord_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QByteArray>("expectedRecord");
    QTest::addColumn<bool>("rowHidden");
    // Yes zeroes the first 6 bytes and leaves the other 30. This differs from the delete button,
    // which clears the whole record.
    QTest::newRow("yes clears the address only")
        << QMessageBox::Yes << NoMac + SampleDevice(5).mid(6) << true;
    QTest::newRow("no keeps the record") << QMessageBox::No << SampleDevice(5) << false;
}

void TestBtDeviceList::zeroAddressOverUsedRecord()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QByteArray, expectedRecord);
    QFETCH(bool, rowHidden);
    QMap<int, QByteArray> records;
    // Records 0 to 6 are all used, so clearing record 5 makes it the first free one, and the next
    // "add" has to come back to it. Record 6 shows that the write stays within its neighbour.
    for (int i = 0; i <= 6; ++i)
        records.insert(i, SampleDevice(i));
    TRig rig(ListImage(records));
    // The answerer exists before the edit because the question comes up inside setModelData, which
    // doesn't return until the box is answered.
    TMessageBoxAnswerer answerer(answer);
    QString editorText;
    rig.Edit<TMacEditor>(5, 1, [&](TMacEditor* e) {
        QCOMPARE(e->text(), QString("15:20:30:40:50:60"));
        e->setText("00:00:00:00:00:00");
    });
    QCOMPARE(answerer.Count(), 1);
    const auto box = answerer.Seen().first();
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.text, QString("Удалить запись?"));
    QCOMPARE(box.informativeText, QString("Удалить запись №5"));
    QCOMPARE(RecordImage(rig.list, 5), expectedRecord);
    QCOMPARE(RecordImage(rig.list, 6), SampleDevice(6));
    QCOMPARE(rig.table->isRowHidden(5), rowHidden);

    if (rowHidden) {
        // The rest of the record comes back with the next "add".
        QVERIFY(rig.Show());
        rig.table->AddDevice();
        QCOMPARE(rig.table->currentIndex(), rig.Model()->index(5, 1));
        // Zone 105 is what SampleDevice(5) stored, so the cell proves that the old fields survived
        // behind the cleared address.
        QCOMPARE(rig.Cell(5, 4), QString("105"));
    }
}

void TestBtDeviceList::zeroAddressOverEmptyRecordAsksNothing()
{
    const QByteArray image = ListImage({{1, SampleDevice(1)}});
    TRig rig(image);
    TMessageBoxAnswerer answerer(QMessageBox::Yes);
    // The record has no address to lose, so storing zeros over zeros must neither ask nor change a
    // byte.
    rig.Edit<TMacEditor>(0, 1, [](TMacEditor* e) { e->setText("00:00:00:00:00:00"); });
    QCOMPARE(answerer.Count(), 0);
    QCOMPARE(ImageOf(rig.list), image);
}

void TestBtDeviceList::zeroAddressTypedAsksOnce()
{
    // Typed in the open editor and ended with Return: one question, whose
    // No puts the old address back into the row.
    TRig rig(ListImage({{2, SampleDevice(2)}}));
    QVERIFY(rig.Show());
    const QModelIndex cell = rig.Model()->index(2, 1);
    rig.table->setCurrentIndex(cell);
    rig.table->edit(cell);
    auto* editor = rig.OpenEditor<TMacEditor>();
    QVERIFY(editor);
    // Keys and the later loss of focus have to reach the editor itself, so the test waits until it
    // really has the focus.
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    editor->setCursorPosition(0);
    // Twelve digits replace the old ones from the start; the cursor has to skip the colons for the
    // text below to come out.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(editor, Qt::Key_0);
    QCOMPARE(editor->text(), QString("00:00:00:00:00:00"));

    // The box is made the active window, as a desktop does, and answered
    // No on a later tick.
    QList<QMessageBox*> boxes;
    // The timer keeps firing inside the message box's own event loop, while the code that opened
    // the box is still waiting for an answer.
    QTimer answering;
    answering.setInterval(10);
    connect(&answering, &QTimer::timeout, [&]() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            // A box is noted and activated on one tick and answered on a later one, once it is the
            // active window. In between the editor can lose the focus, which is a second occasion
            // to commit the same text and ask again.
            if (!boxes.contains(box)) {
                boxes.append(box);
                box->activateWindow();
            } else if (box->isActiveWindow()) {
                box->button(QMessageBox::No)->click();
            }
            return;
        }
    });
    answering.start();
    QPointer<TMacEditor> watched(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!boxes.isEmpty());
    QTRY_VERIFY(watched.isNull());
    // Leaves time for about twenty more ticks, so that a late second question would be noted
    // before the count is checked.
    QTest::qWait(200);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(RecordImage(rig.list, 2), SampleDevice(2));
    QTRY_COMPARE(rig.Cell(2, 1), QString("12:20:30:40:50:60"));
}

void TestBtDeviceList::fieldEdits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QByteArray>("expectedRecord");

    // The starting record has every byte of the name field set, including
    // the last one, and a link word with more than bit 0 set.
    const QByteArray mac = Bytes({1, 2, 3, 4, 5, 6});
    // Builds the expected record from full fields. Each row changes one argument and repeats the
    // starting values 9, 0xFFFF and 77 for the rest, so an edit that touches another field fails.
    auto record = [&](const QByteArray& name, uint16_t zone, uint16_t link, uint32_t serial) {
        return mac + name + Le16(zone) + Le16(link) + LeUint32(serial);
    };
    const QByteArray garbageName(22, char(0xFF));

    // All 22 name bytes start as 0xFF, so the edit has to overwrite the remainder of the field as
    // well as the characters of the text.
    QTest::newRow("model with code") << 2 << QVariant(3) << "Dalmor-WS-HT"
                                     << record(TextField("Dalmor-WS-HT,10", 22), 9, 0xFFFF, 77);
    QTest::newRow("unknown model in Windows-1251")
        << 2 << QVariant(0) << "Неизвестно" << record(TextField(CyrillicUnknown + ",0", 22), 9, 0xFFFF, 77);
    // 18 characters of name and 3 of ",15" make 21, which leaves exactly one byte for the
    // terminator.
    QTest::newRow("longest name fills 21 bytes")
        << 2 << QVariant(16) << "Dalmor-WS-HTCPm1.0" << record(TextField("Dalmor-WS-HTCPm1.0,15", 22), 9, 0xFFFF, 77);
    // The link word goes from 0xFFFF to 1: the whole word is replaced, not just its lowest bit.
    QTest::newRow("link yes") << 3 << QVariant(1) << "Да" << record(garbageName, 9, 1, 77);
    QTest::newRow("link no") << 3 << QVariant(0) << "Нет" << record(garbageName, 9, 0, 77);
    QTest::newRow("zone top") << 4 << QVariant(65535) << "65535" << record(garbageName, 65535, 0xFFFF, 77);
    QTest::newRow("zone zero") << 4 << QVariant(0) << "0" << record(garbageName, 0, 0xFFFF, 77);
    QTest::newRow("serial typed, largest") << 5 << QVariant(QString("4294967295")) << "4294967295"
                                           << record(garbageName, 9, 0xFFFF, 4294967295u);
    // The typed number fits into 64 bits, so it is read and then limited to the largest serial
    // number. Text that isn't a number is dropped and the old 77 stays, as the next row shows.
    QTest::newRow("serial typed beyond the range") << 5 << QVariant(QString("99999999999")) << "4294967295"
                                                   << record(garbageName, 9, 0xFFFF, 4294967295u);
    QTest::newRow("serial typed, not a number") << 5 << QVariant(QString("12x")) << "77"
                                                << record(garbageName, 9, 0xFFFF, 77);
}

void TestBtDeviceList::fieldEdits()
{
    QFETCH(int, column);
    QFETCH(QVariant, input);
    QFETCH(QString, cell);
    QFETCH(QByteArray, expectedRecord);

    const QByteArray start = Bytes({1, 2, 3, 4, 5, 6}) + QByteArray(22, char(0xFF)) + Le16(9) + Le16(0xFFFF)
        + LeUint32(77);
    // The neighbouring record 5 is used as well, so that a write beyond record 4 would damage
    // known bytes.
    TRig rig(ListImage({{4, start}, {5, SampleDevice(5)}}));
    switch (column) {
    case 2:
    case 3:
        rig.Edit<QComboBox>(4, column, [&](QComboBox* c) { c->setCurrentIndex(input.toInt()); });
        break;
    case 4:
        rig.Edit<TSpinBox>(4, column, [&](TSpinBox* s) {
            // The limit matches the 16-bit zone field; a larger value would be cut when stored.
            QCOMPARE(s->maximum(), 65535);
            s->setValue(input.toInt());
        });
        break;
    case 5:
        rig.Edit<QtLongLongSpinBox>(4, column, [&](QtLongLongSpinBox* s) {
            QCOMPARE(s->value(), 77);
            // Typed but not yet taken: the commit must read it.
            s->findChild<QLineEdit*>()->setText(input.toString());
        });
        break;
    }
    QCOMPARE(rig.Cell(4, column), cell);
    QCOMPARE(RecordImage(rig.list, 4), expectedRecord);
    QCOMPARE(RecordImage(rig.list, 5), SampleDevice(5));
}

void TestBtDeviceList::comboWithoutChoiceKeepsRecord()
{
    const QByteArray image = ListImage({{0, SampleDevice(0)}});
    TRig rig(image);
    // Index -1 means that nothing is chosen. It must not be used as a position in the model names
    // or stored as a link value.
    rig.Edit<QComboBox>(0, 2, [](QComboBox* c) { c->setCurrentIndex(-1); });
    rig.Edit<QComboBox>(0, 3, [](QComboBox* c) { c->setCurrentIndex(-1); });
    QCOMPARE(ImageOf(rig.list), image);
    QCOMPARE(rig.Cell(0, 2), QString("Dalmor-WS-HT"));
}

void TestBtDeviceList::deleteButton_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << QMessageBox::Yes << true;
    QTest::newRow("no") << QMessageBox::No << false;
}

void TestBtDeviceList::deleteButton()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, deleted);
    // The timeout of 7 differs from ListImage's default of 2, so the comparison also shows that a
    // delete leaves it alone.
    const QByteArray image = ListImage({{8, SampleDevice(8)}, {9, SampleDevice(9)}}, 7);
    TRig rig(image);
    QVERIFY(rig.Show());
    TMessageBoxAnswerer answerer(answer);
    TButton* button = rig.DeleteButton(8);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(1));
    QCOMPARE(answerer.Seen().first().text, QString("Удалить запись?"));
    QCOMPARE(answerer.Seen().first().informativeText, QString("Удалить запись №8"));
    // Yes leaves record 8 as 36 zero bytes. The records behind it don't move up: record 9 keeps
    // its place and its number.
    const QByteArray expected = deleted ? ListImage({{9, SampleDevice(9)}}, 7) : image;
    QTRY_COMPARE(ImageOf(rig.list), expected);
    QCOMPARE(rig.table->isRowHidden(8), deleted);
    QVERIFY(!rig.table->isRowHidden(9));
}

void TestBtDeviceList::rowsStayWithTheirRecordsAfterSorting()
{
    // A click on another header re-sorts the rows; every row, its editors
    // and its delete button keep addressing the record it shows.
    QMap<int, QByteArray> records;
    // The addresses start with 11, 13 and 15, so descending order puts record 1 behind records 3
    // and 5 and away from row 1. Code that confuses row and record then hits the wrong one.
    for (int i : {1, 3, 5})
        records.insert(i, SampleDevice(i));
    TRig rig(ListImage(records));
    QVERIFY(rig.Show());
    rig.table->sortByColumn(TBtdeviceslistTable::MacColumn, Qt::DescendingOrder);
    const int row = rig.table->RowOfRecord(1);
    QVERIFY(row >= 0);
    QVERIFY(row != 1);
    QCOMPARE(rig.Cell(row, 1), QString("11:20:30:40:50:60"));
    QVERIFY(!rig.table->isRowHidden(row));
    // The hidden state has to move with the record: record 0 is empty and stays hidden wherever
    // the sort puts it.
    QVERIFY(rig.table->isRowHidden(rig.table->RowOfRecord(0)));

    rig.Edit<TSpinBox>(row, 4, [](TSpinBox* s) { s->setValue(4242); });
    QCOMPARE(rig.list.devices[1].zoneId, uint16_t(4242));
    QByteArray edited = SampleDevice(1);
    // The zone is at offset 28, after 6 bytes of address and 22 of name.
    edited.replace(28, 2, Le16(4242));
    QCOMPARE(RecordImage(rig.list, 1), edited);
    // The record whose number equals the row is where an edit addressed by row would have landed.
    // It has to be empty still.
    QCOMPARE(RecordImage(rig.list, row), QByteArray(36, '\0'));

    rig.table->Refresh();
    // The row is looked up again after Refresh instead of being reused, since writing cells in a
    // sorted table can move rows.
    QCOMPARE(rig.Cell(rig.table->RowOfRecord(1), 4), QString("4242"));
    QCOMPARE(rig.Cell(rig.table->RowOfRecord(3), 4), QString("103"));

    TMessageBoxAnswerer answerer(QMessageBox::Yes);
    // The row is noted before the delete, because the button belongs to a row while the question
    // has to name record 5.
    const int rowOfFive = rig.table->RowOfRecord(5);
    QTest::mouseClick(rig.DeleteButton(rowOfFive), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(1));
    QCOMPARE(answerer.Seen().first().informativeText, QString("Удалить запись №5"));
    QTRY_COMPARE(RecordImage(rig.list, 5), QByteArray(36, '\0'));
    QCOMPARE(RecordImage(rig.list, 3), SampleDevice(3));
    QVERIFY(rig.table->isRowHidden(rowOfFive));
    QVERIFY(!rig.table->isRowHidden(rig.table->RowOfRecord(3)));

    // "Add" sorts by number again: model row i is record i.
    rig.table->AddDevice();
    for (int i = 0; i < 30; ++i)
        QCOMPARE(rig.table->RecordOfRow(i), i);
    // Record 0 is the first without an address, and with the rows in record order it is at row 0
    // again.
    QCOMPARE(rig.table->currentIndex(), rig.Model()->index(0, 1));
}

void TestBtDeviceList::tableNeverKeepsFocus()
{
    QLineEdit neighbour;
    TRig rig(ListImage({{0, SampleDevice(0)}}));
    QVERIFY(rig.Show());
    // The window is active: the focus comes, and goes again, within the call.
    rig.table->setFocus(Qt::OtherFocusReason);
    QVERIFY(!rig.table->hasFocus());
}

void TestBtDeviceList::addonGroupEditsListTimeout()
{
    // The list is declared before the tree and so outlives the group, which works on it through a
    // pointer.
    TBtDevicesList list;
    const QByteArray image = ListImage({{0, SampleDevice(0)}}, 4);
    std::memcpy(&list, image.constData(), sizeof list);

    QTreeWidget tree;
    tree.setColumnCount(2);
    auto* delegate = new TGlobalSettingsDelegate(&tree);
    auto* group = new TBtsettingsaddonItem(&list, &tree);
    delegate->AddItemsGroup(group);
    tree.setItemDelegate(delegate);
    // The row gets its text from the list only with this call, so it comes before the cell is
    // checked.
    group->UpdateView();
    QTreeWidgetItem* row = tree.topLevelItem(0)->child(0);
    QCOMPARE(row->text(1), QString("4"));

    // The timeout is the first child of the first group, and its value is in column 1.
    const QModelIndex index = tree.model()->index(0, 1, tree.model()->index(0, 0));
    std::unique_ptr<QWidget> editor(delegate->createEditor(tree.viewport(), QStyleOptionViewItem(), index));
    auto* spin = qobject_cast<TSpinBox*>(editor.get());
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), 2);
    QCOMPARE(spin->maximum(), 10);
    delegate->setEditorData(spin, index);
    QCOMPARE(spin->value(), 4);
    spin->setValue(9);
    delegate->setModelData(spin, tree.model(), index);
    // Comparing the whole image shows that only the timeout went from 4 to 9 and that the device
    // records weren't touched.
    QCOMPARE(ImageOf(list), ListImage({{0, SampleDevice(0)}}, 9));
}

void TestBtDeviceList::longLongStep_data()
{
    QTest::addColumn<qlonglong>("minimum");
    QTest::addColumn<qlonglong>("maximum");
    QTest::addColumn<qlonglong>("step");
    QTest::addColumn<bool>("wrapping");
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<int>("steps");
    QTest::addColumn<qlonglong>("expected");

    const qlonglong top = 4294967295LL;
    QTest::newRow("one up") << 0LL << top << 1LL << false << 5LL << 1 << 6LL;
    // 5 - 10 would be -5, so the value stops at the minimum.
    QTest::newRow("ten down") << 0LL << top << 1LL << false << 5LL << -10 << 0LL;
    QTest::newRow("clamped at the top") << 0LL << top << 1LL << false << top << 1 << top;
    QTest::newRow("wraps from the top") << 0LL << top << 1LL << true << top << 1 << 0LL;
    // Wrapping applies only when the value already is at the limit. From top - 1, five steps first
    // stop at the top; they don't continue from 0.
    QTest::newRow("stops at the top before wrapping") << 0LL << top << 1LL << true << top - 1 << 5 << top;
    QTest::newRow("wraps from the bottom") << 0LL << top << 1LL << true << 0LL << -1 << top;
    // Adding 10 to LLONG_MAX - 1 would overflow, which is undefined for signed integers, so the
    // step has to be limited before the addition.
    QTest::newRow("near the 64-bit top") << LLONG_MIN << LLONG_MAX << 1LL << false << LLONG_MAX - 1 << 10
                                         << LLONG_MAX;
    QTest::newRow("near the 64-bit bottom")
        << LLONG_MIN << LLONG_MAX << 1LL << false << LLONG_MIN + 1 << -INT_MAX << LLONG_MIN;
    // The product of 3 steps and the step size already exceeds 64 bits, before anything is added
    // to the value.
    QTest::newRow("huge step") << LLONG_MIN << LLONG_MAX << LLONG_MAX << false << 0LL << 3 << LLONG_MAX;
    // The room above the value is LLONG_MAX - LLONG_MIN, which doesn't fit into a signed 64-bit
    // number. A limit check that computes it that way would stop this legal step.
    QTest::newRow("whole range in one step") << LLONG_MIN << LLONG_MAX << 1LL << false << LLONG_MIN << INT_MAX
                                             << LLONG_MIN + INT_MAX;
}

void TestBtDeviceList::longLongStep()
{
    QFETCH(qlonglong, minimum);
    QFETCH(qlonglong, maximum);
    QFETCH(qlonglong, step);
    QFETCH(bool, wrapping);
    QFETCH(qlonglong, value);
    QFETCH(int, steps);
    QFETCH(qlonglong, expected);

    QtLongLongSpinBox spin;
    // The range comes before the value: a value set first could be limited by a later range.
    spin.setRange(minimum, maximum);
    spin.setSingleStep(step);
    spin.setWrapping(wrapping);
    spin.setValue(value);
    spin.stepBy(steps);
    QCOMPARE(spin.value(), expected);
    QCOMPARE(spin.findChild<QLineEdit*>()->text(), QString::number(expected));

    // A read-only box ignores steps. The step goes the opposite way, so the check doesn't pass
    // merely because the value is already at a limit. The data uses -INT_MAX rather than INT_MIN
    // because negating INT_MIN would overflow.
    spin.setReadOnly(true);
    spin.stepBy(-steps);
    QCOMPARE(spin.value(), expected);
}

void TestBtDeviceList::longLongTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qlonglong>("expected");
    QTest::addColumn<QString>("shown");
    QTest::newRow("number between prefix and suffix") << "SN 42 pcs" << 42LL << "SN 42 pcs";
    QTest::newRow("bare number") << "43" << 43LL << "SN 43 pcs";
    QTest::newRow("not a number") << "SN x pcs" << 7LL << "SN 7 pcs";
    // -5 is a readable number outside the range, so it is limited to 0. The number in the next row
    // can't be held in 64 bits, counts as unreadable and leaves the old 7.
    QTest::newRow("below the range") << "-5" << 0LL << "SN 0 pcs";
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << 7LL << "SN 7 pcs";
}

void TestBtDeviceList::longLongTypedText()
{
    QFETCH(QString, typed);
    QFETCH(qlonglong, expected);
    QFETCH(QString, shown);
    QtLongLongSpinBox spin;
    spin.setPrefix("SN ");
    spin.setSuffix(" pcs");
    spin.setRange(0, 1000);
    // 7 is what a rejected text has to fall back to; no row types it, so a kept value can be told
    // from an accepted one.
    spin.setValue(7);
    auto* edit = spin.findChild<QLineEdit*>();
    edit->setText(typed);
    // The key goes to the spin box rather than to its line edit. Return takes the typed text and
    // then rewrites it with prefix and suffix, which is how "43" becomes "SN 43 pcs".
    QTest::keyClick(&spin, Qt::Key_Return);
    QCOMPARE(spin.value(), expected);
    QCOMPARE(edit->text(), shown);
}

void TestBtDeviceList::longLongSignalsAndRange()
{
    QtLongLongSpinBox spin;
    QCOMPARE(spin.minimum(), LLONG_MIN);
    QCOMPARE(spin.maximum(), LLONG_MAX);
    QSignalSpy numbers(&spin, qOverload<qlonglong>(&QtLongLongSpinBox::valueChanged));
    QSignalSpy texts(&spin, qOverload<const QString&>(&QtLongLongSpinBox::valueChanged));
    // The value needs more than 32 bits, so a signal or text that passed through an int would show
    // another number.
    spin.setValue(5000000000LL);
    QCOMPARE(numbers.size(), 1);
    QCOMPARE(numbers.first().first().toLongLong(), 5000000000LL);
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.first().first().toString(), QString("5000000000"));
    // Setting the value it already has must not signal again.
    spin.setValue(5000000000LL);
    QCOMPARE(numbers.size(), 1);

    // Limits given in reverse are put in order. The old value lies above the new maximum, so it
    // drops to 10, and that change is signalled as well.
    spin.setRange(10, 0);
    QCOMPARE(spin.minimum(), 0);
    QCOMPARE(spin.maximum(), 10);
    QCOMPARE(spin.value(), 10);
    QCOMPARE(numbers.size(), 2);
}

// Supplies main() with the application object that widgets need. The .moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBtDeviceList)
#include "tst_btdevicelist.moc"

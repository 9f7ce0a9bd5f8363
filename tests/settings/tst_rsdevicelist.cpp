/*
 * Tests the table that shows and edits the 30 device records of a settings block directly in
 * memory. TRig owns a block and a table on top of it; a test loads record images, shows the table,
 * works its editors and buttons like a user, and compares the block's bytes with the expected
 * ones. Records must be loaded before Show(), as loading does not refresh the table. A Slave Id of
 * 0 marks a record as empty and hides its row. Questions raised by deleting are answered by
 * TMessageBoxAnswerer.
 */
#include <QtTest/QtTest>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTreeWidget>

#include <cstddef>
#include <cstring>
#include <memory>

#include "RsModelNames.h"
#include "support/MemoryImage.h"
#include "support/MessageBoxAnswerer.h"
#include "support/SpecTree.h"
#include "support/TreeEditing.h"
#include "settings/TGlobalSettingsDelegate.h"
#include "settings/TSettingsTreewidget.h"
#include "settings/editors/TSpinBox.h"
#include "settings/items/TDeviceslistTable.h"
#include "settings/items/TOnespecItem.h"
#include "settings/records/TRsDevice.h"
#include "settings/records/TSpecMqttAddon.h"
#include "settings/records/TSpecification.h"
#include "widgets/TButton.h"

namespace {

// The part of the gateway's block that the list and its specifications
// occupy, without gaps.
#pragma pack(push, 1)
struct alignas(4) TListBlock
{
    // Thirty records of 24 bytes make the 720 bytes at which the specifications must begin. The
    // table is given only a pointer to the devices and still shows specification names, so a gap
    // here would make it read the wrong bytes.
    TRsDevice devices[30];
    TSpecification specs[3];
    TSpecMqttAddon addons[3];
};
#pragma pack(pop)
static_assert(offsetof(TListBlock, specs) == 720, "the specifications follow the list");

// Item n belongs to model code 17 + n: code 17 shows item 0 and code 24 shows item 7.
const QStringList& ModelNames()
{
    return RsModelNames();
}

// Joins six little-endian words into one 24-byte record, in the order in which TRsDevice stores
// them.
QByteArray DeviceImage(uint32_t spec, uint32_t slaveId, uint32_t zoneId, uint32_t modelCode, uint32_t modelParam,
                       uint32_t flags)
{
    return LeUint32(spec) + LeUint32(slaveId) + LeUint32(zoneId) + LeUint32(modelCode) + LeUint32(modelParam)
        + LeUint32(flags);
}

// What the delete button leaves behind. It is not all zeros: the model code becomes 20 and flag
// bit 0 is set, while Slave Id 0 makes the record empty.
const QByteArray DeletedImage = DeviceImage(0, 0, 0, 20, 0, 1);

struct TRig
{
    explicit TRig(bool cloud)
        : block(new TListBlock{})
    {
        // Copies six characters without a terminator and relies on the zeros the block was created
        // with.
        std::memcpy(block->specs[0].deviceName, "Spec A", 6);
        std::memcpy(block->specs[1].deviceName, "Spec B", 6);
        std::memcpy(block->specs[2].deviceName, "Spec C", 6);
        // The parameter hides the member of the same name, so this-> is needed to reach the
        // member.
        this->cloud = cloud;
    }

    // Writes to the block only. A table that is already shown keeps its old texts until it is
    // refreshed.
    void Load(int record, const QByteArray& image) { LoadImage(block->devices[record], image); }
    QByteArray Image(int record) const { return ImageOf(block->devices[record]); }
    QByteArray Whole() const { return ImageOf(*block); }

    void Show()
    {
        // Built here and not in the constructor, so that a test can first load the records the
        // table is to start from.
        table.reset(new TDeviceslistTable(block->devices, cloud, &ModelNames(), nullptr));
        table->resize(1400, 700);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
    }

    QAbstractItemModel* Model() const { return static_cast<QTableView*>(table.get())->model(); }
    // Takes a row of the view, not a record number. The two agree until the table is sorted; after
    // that, column 0 tells which record a row shows.
    QModelIndex Cell(int row, int column) const { return Model()->index(row, column); }
    QString Text(int row, int column) const { return Cell(row, column).data(Qt::DisplayRole).toString(); }

    // Lists view rows, so after sorting the numbers must be translated through column 0 before
    // they are used as record numbers.
    QList<int> VisibleRows() const
    {
        QList<int> rows;
        for (int row = 0; row < Model()->rowCount(); ++row)
            if (!table->isRowHidden(row))
                rows << row;
        return rows;
    }

    // Editors other than the rows' delete buttons.
    template <class E>
    QList<E*> OpenEditors() const
    {
        // Item views create their editors as children of the viewport. Looking at direct children
        // only leaves out widgets nested inside an editor, such as the line edit of a spin box.
        return table->viewport()->findChildren<E*>(QString(), Qt::FindDirectChildrenOnly);
    }

    template <class E>
    E* OpenEditor(int row, int column)
    {
        // Gives null unless exactly one editor of type E is open afterwards. A cell that refuses
        // editing, an editor of another type and a second one left open all end that way, so
        // callers check the pointer first.
        const QModelIndex cell = Cell(row, column);
        table->setCurrentIndex(cell);
        table->edit(cell);
        const auto editors = OpenEditors<E>();
        return editors.size() == 1 ? editors.first() : nullptr;
    }

    TButton* DeleteButton(int row) const
    {
        // Null when the cell holds no widget or one of another class.
        return qobject_cast<TButton*>(table->indexWidget(Cell(row, TDeviceslistTable::DeleteColumn)));
    }

    // Declared before the table and therefore destroyed after it: the table works on this memory
    // and must not outlive it.
    std::unique_ptr<TListBlock> block;
    bool cloud = false;
    std::unique_ptr<TDeviceslistTable> table;
};

void TypeNumber(TSpinBox* spin, int value)
{
    // Selects the old number so that the digits replace it. Without this, typing 17 over a 5 would
    // leave both numbers in the field. Nothing is stored until the test commits the editor.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QString::number(value));
}

} // namespace

class TestRsDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordImage();
    void columns_data();
    void columns();
    void emptyListThenAdd();
    void addRevealsFirstEmptyRecord();
    void addWithAllUsedDoesNothing();
    void rowTexts_data();
    void rowTexts();
    void slaveIdZeroOnUsedRow_data();
    void slaveIdZeroOnUsedRow();
    void deleteButton_data();
    void deleteButton();
    void choices_data();
    void choices();
    void zoneId();
    void specificationNamesFollowTheirRecords();
    void sortedRowsKeepTheirRecords();
    void tableNeverKeepsFocus();
};

void TestRsDeviceList::initTestCase()
{
    // Set before any table exists, because a new default does not reach QLocale objects already
    // made. Russian formatting groups digits, yet the tests expect plain texts such as 70000.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // One name for each of the codes 17 to 24; the tests below index the list up to 7.
    QCOMPARE(ModelNames().size(), 8);
}

void TestRsDeviceList::recordImage()
{
    TRig rig(false);
    // Six different values, so two fields read in the wrong order would be noticed.
    rig.Load(7, DeviceImage(2, 17, 300, 22, 9, 0x81));
    const TRsDevice& device = rig.block->devices[7];
    QCOMPARE(device.spec, 2u);
    QCOMPARE(device.slaveId, 17u);
    QCOMPARE(device.zoneId, 300u);
    QCOMPARE(device.modelCode, 22u);
    QCOMPARE(device.modelParam, 9u);
    QCOMPARE(device.flags, 0x81u);
    // Record i lies 24 * i bytes into the list.
    QCOMPARE(rig.Whole().mid(7 * 24, 24), DeviceImage(2, 17, 300, 22, 9, 0x81));

    // Showing the list changes nothing.
    rig.Show();
    // Building and showing the table must not normalise or write back what it reads.
    QCOMPARE(rig.Image(7), DeviceImage(2, 17, 300, 22, 9, 0x81));
}

void TestRsDeviceList::columns_data()
{
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<QList<int>>("visible");

    // Columns 0, 1 and 6 appear in both modes. The plain list adds specification and time, the
    // cloud list model and zone.
    QTest::newRow("plain") << false << QList<int>{0, 1, 2, 4, 6};
    QTest::newRow("cloud") << true << QList<int>{0, 1, 3, 5, 6};
}

void TestRsDeviceList::columns()
{
    QFETCH(bool, cloud);
    QFETCH(QList<int>, visible);

    TRig rig(cloud);
    rig.Load(0, DeviceImage(0, 1, 0, 17, 0, 0));
    // The first and the last record are both in use because a hidden row reports height 0, which
    // would break the two height checks below.
    rig.Load(29, DeviceImage(0, 2, 0, 17, 0, 0));
    rig.Show();
    const QStringList headers{"№ прибора", "Slave Id", "Cпецификация", "Тип прибора",
                              "Синхр.времени", "ID зоны", ""};
    const int widths[] = {150, 150, 350, 350, 150, 150, 50};
    QCOMPARE(rig.Model()->columnCount(), 7);
    QCOMPARE(rig.Model()->rowCount(), 30);
    for (int column = 0; column < 7; ++column) {
        QCOMPARE(rig.Model()->headerData(column, Qt::Horizontal).toString(), headers.at(column));
        QCOMPARE(rig.table->isColumnHidden(column), !visible.contains(column));
        // A hidden column reports width 0, so only visible ones can be compared.
        if (visible.contains(column))
            QCOMPARE(rig.table->columnWidth(column), widths[column]);
    }
    QVERIFY(rig.table->verticalHeader()->isHidden());
    QVERIFY(!rig.table->horizontalHeader()->isHidden());
    QCOMPARE(rig.table->rowHeight(0), 48);
    QCOMPARE(rig.table->rowHeight(29), 48);
    // The record number is shown, never edited; every row has its button.
    for (int row = 0; row < 30; ++row) {
        QCOMPARE(rig.Cell(row, 0).data(Qt::DisplayRole).toInt(), row);
        QVERIFY(!rig.Cell(row, 0).flags().testFlag(Qt::ItemIsEditable));
        QVERIFY(rig.Cell(row, 1).flags().testFlag(Qt::ItemIsEditable));
        QVERIFY(rig.DeleteButton(row));
    }
    QCOMPARE(static_cast<TSettingsWidgetProto*>(rig.table.get())->Widget(), rig.table.get());
}

// An empty list shows no rows; "add" reveals record 0 with its Slave Id
// editor open, and the record becomes used only when an address is stored.
void TestRsDeviceList::emptyListThenAdd()
{
    TRig rig(false);
    rig.Show();
    QVERIFY(rig.VisibleRows().isEmpty());
    const QByteArray before = rig.Whole();

    rig.table->AddDevice();
    QCOMPARE(rig.VisibleRows(), QList<int>{0});
    QCOMPARE(rig.table->currentIndex(), rig.Cell(0, TDeviceslistTable::SlaveIdColumn));
    const auto spins = rig.OpenEditors<TSpinBox>();
    QCOMPARE(spins.size(), 1);
    QCOMPARE(spins.first()->value(), 0);
    QCOMPARE(spins.first()->minimum(), 0);
    QCOMPARE(spins.first()->maximum(), 255);
    // Revealing a row is a matter of the view alone; the block must still be byte for byte the
    // same.
    QCOMPARE(rig.Whole(), before);

    TMessageBoxAnswerer answerer(QMessageBox::No);
    TypeNumber(spins.first(), 17);
    QVERIFY(CommitWithReturn(spins.first()));
    // Giving an empty record an address deletes nothing, so no question may appear.
    QCOMPARE(answerer.Count(), 0);
    // Only the address is written. The model code stays 0 and gets no default here.
    QCOMPARE(rig.Image(0), DeviceImage(0, 17, 0, 0, 0, 0));
    QCOMPARE(rig.VisibleRows(), QList<int>{0});
    QCOMPARE(rig.Text(0, 1), QString("17"));
    // Everything behind the first 24 bytes, specifications included, is untouched.
    QCOMPARE(rig.Whole().mid(24), before.mid(24));
}

// "Add" reveals the first empty record with what it still holds; storing 0
// there asks nothing and hides it again.
void TestRsDeviceList::addRevealsFirstEmptyRecord()
{
    TRig rig(false);
    rig.Load(0, DeviceImage(0, 1, 0, 17, 0, 0));
    rig.Load(1, DeviceImage(1, 2, 0, 17, 0, 0));
    // Slave Id 0 alone makes this record empty, although its other fields are filled. Record 3 is
    // empty too, but comes later, so "add" must choose this one.
    rig.Load(2, DeviceImage(2, 0, 9, 22, 9, 1));
    rig.Load(4, DeviceImage(0, 4, 0, 17, 0, 0));
    rig.Show();
    QCOMPARE(rig.VisibleRows(), (QList<int>{0, 1, 4}));
    const QByteArray before = rig.Whole();

    rig.table->AddDevice();
    QCOMPARE(rig.VisibleRows(), (QList<int>{0, 1, 2, 4}));
    // The revealed row shows what the record still holds: specification 2 and flag bit 0.
    QCOMPARE(rig.Text(2, 2), QString("Spec C"));
    QCOMPARE(rig.Text(2, 4), QString("Да"));
    auto spins = rig.OpenEditors<TSpinBox>();
    QCOMPARE(spins.size(), 1);

    TMessageBoxAnswerer answerer(QMessageBox::Yes);
    // The editor opened with 0 and is committed as it is, so 0 is stored over 0.
    QVERIFY(CommitWithReturn(spins.first()));
    QCOMPARE(answerer.Count(), 0);
    QCOMPARE(rig.VisibleRows(), (QList<int>{0, 1, 4}));
    QCOMPARE(rig.Whole(), before);
}

void TestRsDeviceList::addWithAllUsedDoesNothing()
{
    TRig rig(true);
    // Addresses run from 1 to 30; starting at 0 would leave the first record empty.
    for (int i = 0; i < 30; ++i)
        rig.Load(i, DeviceImage(0, uint32_t(i + 1), 0, 17, 0, 0));
    rig.Show();
    const QByteArray before = rig.Whole();
    QCOMPARE(rig.VisibleRows().size(), 30);
    rig.table->AddDevice();
    QVERIFY(rig.OpenEditors<TSpinBox>().isEmpty());
    QCOMPARE(rig.VisibleRows().size(), 30);
    QCOMPARE(rig.Whole(), before);
}

void TestRsDeviceList::rowTexts_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QStringList>("texts"); // columns 1 to 5

    QTest::newRow("first model, spec 0")
        << DeviceImage(0, 1, 0, 17, 0, 0) << QStringList{"1", "Spec A", ModelNames().at(0), "Нет", "0"};
    // The highest address and zone their editors accept, and the last model code.
    QTest::newRow("last model, time set")
        << DeviceImage(2, 255, 65535, 24, 8, 1) << QStringList{"255", "Spec C", ModelNames().at(7), "Да", "65535"};
    QTest::newRow("model with the Cyrillic last letter")
        << DeviceImage(1, 30, 12, 20, 0, 3) << QStringList{"30", "Spec B", ModelNames().at(3), "Да", "12"};
    // Codes no item carries are shown as what they are.
    QTest::newRow("spec 4 shown as unknown")
        << DeviceImage(4, 5, 0, 18, 0, 0) << QStringList{"5", "Неизвестно (4)", ModelNames().at(1), "Нет", "0"};
    // The number must be read as unsigned; as a signed one it would show as -1.
    QTest::newRow("spec 0xFFFFFFFF shown as unknown")
        << DeviceImage(0xFFFFFFFFu, 5, 0, 18, 0, 0)
        << QStringList{"5", "Неизвестно (4294967295)", ModelNames().at(1), "Нет", "0"};
    // Codes 16 and 25 lie just outside the known range 17 to 24 and test both of its ends.
    QTest::newRow("model 16 shown as unknown")
        << DeviceImage(0, 5, 0, 16, 0, 0) << QStringList{"5", "Spec A", "Неизвестно (16)", "Нет", "0"};
    QTest::newRow("model 25 shown as unknown")
        << DeviceImage(0, 5, 0, 25, 0, 0) << QStringList{"5", "Spec A", "Неизвестно (25)", "Нет", "0"};
    QTest::newRow("model 0 shown as unknown")
        << DeviceImage(0, 5, 0, 0, 0, 0) << QStringList{"5", "Spec A", "Неизвестно (0)", "Нет", "0"};
    // 0xFE sets all of the low eight bits but bit 0, and the time column must look at that bit
    // alone.
    QTest::newRow("other flag bits, bit 0 clear")
        << DeviceImage(0, 5, 0, 17, 0, 0xFE) << QStringList{"5", "Spec A", ModelNames().at(0), "Нет", "0"};
    // The editors stop at 255 and 65535, but the display must not clip larger stored values.
    QTest::newRow("Slave Id beyond 255 as read")
        << DeviceImage(0, 300, 70000, 17, 0, 0) << QStringList{"300", "Spec A", ModelNames().at(0), "Нет", "70000"};
}

void TestRsDeviceList::rowTexts()
{
    QFETCH(QByteArray, image);
    QFETCH(QStringList, texts);

    TRig rig(false);
    rig.Load(13, image);
    rig.Show();
    QCOMPARE(rig.VisibleRows(), QList<int>{13});
    QCOMPARE(rig.Cell(13, 0).data(Qt::DisplayRole).toInt(), 13);
    for (int column = 1; column <= 5; ++column)
        QCOMPARE(rig.Text(13, column), texts.at(column - 1));
    // A code shown as unknown must also stay in the record unchanged.
    QCOMPARE(rig.Image(13), image);
}

void TestRsDeviceList::slaveIdZeroOnUsedRow_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

// Storing Slave Id 0 on a used row asks first; Yes empties the record but
// keeps its other fields, No keeps it all.
void TestRsDeviceList::slaveIdZeroOnUsedRow()
{
    QFETCH(bool, yes);

    TRig rig(false);
    const QByteArray image = DeviceImage(2, 5, 77, 22, 9, 0x11);
    rig.Load(6, image);
    rig.Load(7, DeviceImage(0, 8, 0, 17, 0, 0));
    rig.Show();
    const QByteArray before = rig.Whole();

    TMessageBoxAnswerer answerer(QMessageBox::NoButton);
    answerer.Answer(yes ? QMessageBox::Yes : QMessageBox::No);
    auto* spin = rig.OpenEditor<TSpinBox>(6, TDeviceslistTable::SlaveIdColumn);
    QVERIFY(spin);
    QCOMPARE(spin->value(), 5);
    TypeNumber(spin, 0);
    QVERIFY(CommitWithReturn(spin));

    QCOMPARE(answerer.Count(), 1);
    const auto box = answerer.Seen().first();
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.text, QString("Удалить запись?"));
    // The question names the record by its number, the one shown in the first column.
    QCOMPARE(box.informativeText, QString("Удалить запись №%1").arg(6));

    QByteArray expected = before;
    if (yes) {
        // Only the second word changes, from 5 to 0. This differs from the delete button, which
        // overwrites the whole record.
        expected.replace(6 * 24, 24, DeviceImage(2, 0, 77, 22, 9, 0x11));
        QCOMPARE(rig.VisibleRows(), QList<int>{7});
    } else {
        QCOMPARE(rig.VisibleRows(), (QList<int>{6, 7}));
        QCOMPARE(rig.Text(6, 1), QString("5"));
    }
    // Comparing the whole block also proves that record 7 next to it was left alone.
    QCOMPARE(rig.Whole(), expected);

    if (yes) {
        // The next "add" brings the record back with its other fields.
        rig.table->AddDevice();
        // Records 0 to 5 are empty as well, so the first empty one is row 0, and row 6 stays
        // hidden.
        QCOMPARE(rig.VisibleRows(), (QList<int>{0, 7}));
    }
}

void TestRsDeviceList::deleteButton_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestRsDeviceList::deleteButton()
{
    QFETCH(bool, yes);

    TRig rig(true);
    // Hidden rows take no height, so rows 28 and 29 are in view and the button can be clicked
    // without scrolling.
    rig.Load(28, DeviceImage(1, 200, 1234, 18, 7, 0x31));
    rig.Load(29, DeviceImage(1, 201, 1235, 18, 7, 0x31));
    rig.Show();
    const QByteArray before = rig.Whole();

    TButton* button = rig.DeleteButton(28);
    QVERIFY(button);
    QCOMPARE(button->property("buttype").toInt(), 3);
    QCOMPARE(button->text(), QString());

    TMessageBoxAnswerer answerer(QMessageBox::NoButton);
    answerer.Answer(yes ? QMessageBox::Yes : QMessageBox::No);
    QTest::mouseClick(button, Qt::LeftButton);
    // Waits for the box instead of expecting it to be over when the click returns.
    QVERIFY(answerer.WaitForBoxes(1));
    QCOMPARE(answerer.Seen().first().text, QString("Удалить запись?"));
    QCOMPARE(answerer.Seen().first().informativeText, QString("Удалить запись №%1").arg(28));
    QCOMPARE(answerer.Seen().first().icon, QMessageBox::Question);

    QByteArray expected = before;
    if (yes) {
        // All six fields are replaced: zone 1234, parameter 7 and the upper flag bits are lost.
        expected.replace(28 * 24, 24, DeletedImage);
        // Polls, since the row may be hidden only after the box has closed. The bytes are compared
        // after this wait.
        QTRY_COMPARE(rig.VisibleRows(), QList<int>{29});
    } else {
        QCOMPARE(rig.VisibleRows(), (QList<int>{28, 29}));
    }
    QCOMPARE(rig.Whole(), expected);
}

void TestRsDeviceList::choices_data()
{
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("expected");

    // The parameter and the upper flag bits are non-zero so that a choice which wrongly clears
    // them is noticed.
    const QByteArray start = DeviceImage(0, 9, 5, 20, 3, 0xF0);

    QTest::newRow("spec 2") << false << 2 << 2 << start << "Spec C" << DeviceImage(2, 9, 5, 20, 3, 0xF0);
    QTest::newRow("spec 1") << false << 2 << 1 << start << "Spec B" << DeviceImage(1, 9, 5, 20, 3, 0xF0);
    // Only bit 0 is set: 0xF0 becomes 0xF1.
    QTest::newRow("time set, other bits kept")
        << false << 4 << 1 << start << "Да" << DeviceImage(0, 9, 5, 20, 3, 0xF1);
    QTest::newRow("time cleared, other bits kept")
        << false << 4 << 0 << DeviceImage(0, 9, 5, 20, 3, 0xF1) << "Нет" << DeviceImage(0, 9, 5, 20, 3, 0xF0);
    // Choosing a model writes more than its code. It also sets flag bit 0 and picks a
    // specification: 1 for models 0 and 1, 0 for models 2 and 3, 2 for models 4 to 7.
    QTest::newRow("model 0") << true << 3 << 0 << start << ModelNames().at(0) << DeviceImage(1, 9, 5, 17, 3, 0xF1);
    QTest::newRow("model 1 keeps its parameter")
        << true << 3 << 1 << start << ModelNames().at(1) << DeviceImage(1, 9, 5, 18, 3, 0xF1);
    // Starts from specification 2 and not from the common image, whose specification is already 0
    // and would hide a missing change.
    QTest::newRow("model 2") << true << 3 << 2 << DeviceImage(2, 9, 5, 17, 3, 0)
                             << ModelNames().at(2) << DeviceImage(0, 9, 5, 19, 3, 1);
    QTest::newRow("model 3") << true << 3 << 3 << DeviceImage(2, 9, 5, 17, 3, 0)
                             << ModelNames().at(3) << DeviceImage(0, 9, 5, 20, 3, 1);
    // From this model on the parameter is replaced too: 3 becomes 1, 9, 8 and 8 for models 4 to 7.
    QTest::newRow("model 4") << true << 3 << 4 << start << ModelNames().at(4) << DeviceImage(2, 9, 5, 21, 1, 0xF1);
    QTest::newRow("model 5") << true << 3 << 5 << start << ModelNames().at(5) << DeviceImage(2, 9, 5, 22, 9, 0xF1);
    QTest::newRow("model 6") << true << 3 << 6 << start << ModelNames().at(6) << DeviceImage(2, 9, 5, 23, 8, 0xF1);
    QTest::newRow("model 7") << true << 3 << 7 << start << ModelNames().at(7) << DeviceImage(2, 9, 5, 24, 8, 0xF1);
}

void TestRsDeviceList::choices()
{
    QFETCH(bool, cloud);
    QFETCH(int, column);
    QFETCH(int, choice);
    QFETCH(QByteArray, image);
    QFETCH(QString, shown);
    QFETCH(QByteArray, expected);

    TRig rig(cloud);
    rig.Load(3, image);
    rig.Show();
    const QByteArray before = rig.Whole();

    auto* combo = rig.OpenEditor<QComboBox>(3, column);
    QVERIFY(combo);
    // The editor must open on the value the cell shows, or committing it unchanged would alter the
    // record.
    QCOMPARE(combo->currentText(), rig.Text(3, column));
    const QStringList items = column == 2 ? QStringList{"Spec A", "Spec B", "Spec C"}
                            : column == 3 ? ModelNames()
                                          : QStringList{"Нет", "Да"};
    QCOMPARE(combo->count(), items.size());
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(combo->itemText(i), items.at(i));
    combo->setCurrentIndex(choice);
    QVERIFY(CommitWithReturn(combo));

    QCOMPARE(rig.Text(3, column), shown);
    QByteArray wanted = before;
    // The expected bytes go to offset 72; the rest of the block must match its state before the
    // edit.
    wanted.replace(3 * 24, 24, expected);
    QCOMPARE(rig.Whole(), wanted);
}

void TestRsDeviceList::zoneId()
{
    TRig rig(true);
    rig.Load(0, DeviceImage(0, 9, 5, 17, 0, 0));
    rig.Show();
    auto* spin = rig.OpenEditor<TSpinBox>(0, TDeviceslistTable::ZoneColumn);
    QVERIFY(spin);
    QCOMPARE(spin->value(), 5);
    // The field is a 32-bit word, but the editor limits a zone to 16 bits.
    QCOMPARE(spin->maximum(), 65535);
    TypeNumber(spin, 65535);
    QVERIFY(CommitWithReturn(spin));
    QCOMPARE(rig.Image(0), DeviceImage(0, 9, 65535, 17, 0, 0));
    QCOMPARE(rig.Text(0, 5), QString("65535"));
}

// The specification column names the specifications that follow the list
// in the block, as they stand at each refresh: an edited name shows from
// the next refresh on; a name filled to its last byte is read within it.
void TestRsDeviceList::specificationNamesFollowTheirRecords()
{
    TRig rig(false);
    rig.Load(0, DeviceImage(1, 9, 0, 17, 0, 0));
    // Fills the name completely and leaves no terminator, so the reader has to stop after 24 bytes
    // by itself.
    std::memset(rig.block->specs[2].deviceName, 'W', 24);
    rig.Show();
    QCOMPARE(rig.Text(0, 2), QString("Spec B"));

    // Edits the same block as the table, so a new name reaches the list through memory only.
    TSpecTree tree(rig.block.get());
    tree.Refresh();
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    // The name row of the second specification, the one record 0 refers to.
    QTreeWidgetItem* nameRow = tree.topLevelItem(1)->child(0)->child(0);
    tree.setCurrentItem(nameRow, 1);
    tree.editItem(nameRow, 1);
    auto edits = tree.viewport()->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(edits.size(), 1);
    edits.first()->setText(QString::fromUtf8("Счётчик"));
    QVERIFY(CommitWithReturn(edits.first()));
    // Stored with one byte per letter, as in Windows-1251: seven letters take seven bytes, and the
    // rest of the 24 is padding. UTF-8 would need fourteen.
    QCOMPARE(QByteArray(rig.block->specs[1].deviceName, 24), TextField("\xD1\xF7\xB8\xF2\xF7\xE8\xEA", 24));

    // The table does not follow the edit by itself; the old name stays until Refresh().
    QCOMPARE(rig.Text(0, 2), QString("Spec B"));
    rig.table->Refresh();
    QCOMPARE(rig.Text(0, 2), QString::fromUtf8("Счётчик"));
    auto* combo = rig.OpenEditor<QComboBox>(0, TDeviceslistTable::SpecColumn);
    QVERIFY(combo);
    QCOMPARE(combo->itemText(1), QString::fromUtf8("Счётчик"));
    // Exactly 24 letters: the text must not run on into the bytes behind the name.
    QCOMPARE(combo->itemText(2), QString(24, 'W'));
    QCOMPARE(combo->currentIndex(), 1);
}

// A click on another column's header re-sorts the rows; every edit and
// every delete button still reaches the record its row shows.
void TestRsDeviceList::sortedRowsKeepTheirRecords()
{
    TRig rig(false);
    rig.Load(0, DeviceImage(0, 9, 0, 17, 0, 0));
    rig.Load(1, DeviceImage(1, 3, 0, 17, 0, 0));
    rig.Load(2, DeviceImage(2, 7, 0, 17, 0, 0));
    rig.Show();
    const QByteArray before = rig.Whole();

    rig.table->sortByColumn(TDeviceslistTable::SlaveIdColumn, Qt::DescendingOrder);
    // Shown, highest address first: records 0 (9), 2 (7), 1 (3).
    const QList<int> visible = rig.VisibleRows();
    QCOMPARE(visible.size(), 3);
    QCOMPARE(rig.Text(visible.at(0), 1), QString("9"));
    QCOMPARE(rig.Text(visible.at(1), 1), QString("7"));
    QCOMPARE(rig.Text(visible.at(2), 1), QString("3"));
    const int rowOfRecord2 = visible.at(1);
    // Row and record number can differ now, so the test first confirms which record the row shows.
    QCOMPARE(rig.Cell(rowOfRecord2, 0).data().toInt(), 2);

    auto* spin = rig.OpenEditor<TSpinBox>(rowOfRecord2, TDeviceslistTable::SlaveIdColumn);
    QVERIFY(spin);
    QCOMPARE(spin->value(), 7);
    TypeNumber(spin, 42);
    QVERIFY(CommitWithReturn(spin));
    QCOMPARE(rig.Image(2), DeviceImage(2, 42, 0, 17, 0, 0));
    // The edited row keeps its place. Re-sorting at once would move 42 above 9, and the row
    // numbers taken earlier would point to other records.
    QCOMPARE(rig.Text(rowOfRecord2, 1), QString("42"));

    // The button of the row that shows record 1.
    const int rowOfRecord1 = visible.at(2);
    QCOMPARE(rig.Cell(rowOfRecord1, 0).data().toInt(), 1);
    TMessageBoxAnswerer answerer(QMessageBox::Yes);
    QTest::mouseClick(rig.DeleteButton(rowOfRecord1), Qt::LeftButton);
    QVERIFY(answerer.WaitForBoxes(1));
    QCOMPARE(answerer.Seen().first().informativeText, QString("Удалить запись №%1").arg(1));
    // Checked through the record number from column 0, not the row number; the wait allows for the
    // deletion happening after the box closes.
    QTRY_COMPARE(rig.Image(1), DeletedImage);
    QCOMPARE(rig.Image(0), before.mid(0, 24));
    QVERIFY(rig.table->isRowHidden(rowOfRecord1));

    // A refresh writes every record into the row that shows it.
    rig.table->Refresh();
    for (int row = 0; row < 30; ++row) {
        // Column 0 is the only link from a sorted row to its record, so text and visibility are
        // both checked through it.
        const int record = rig.Cell(row, 0).data().toInt();
        QCOMPARE(rig.Text(row, 1), QString::number(rig.block->devices[record].slaveId));
        QCOMPARE(rig.table->isRowHidden(row), rig.block->devices[record].slaveId == 0);
    }

    // "Add" puts the rows back in record order and opens the first empty one.
    rig.table->AddDevice();
    for (int row = 0; row < 30; ++row)
        QCOMPARE(rig.Cell(row, 0).data().toInt(), row);
    // Record 1 was deleted above and is now the first empty one, so its editor opens between the
    // used records 0 and 2.
    QCOMPARE(rig.table->currentIndex(), rig.Cell(1, TDeviceslistTable::SlaveIdColumn));
    QCOMPARE(rig.VisibleRows(), (QList<int>{0, 1, 2}));
}

void TestRsDeviceList::tableNeverKeepsFocus()
{
    TRig rig(false);
    rig.Load(0, DeviceImage(0, 9, 0, 17, 0, 0));
    rig.Show();
    rig.table->activateWindow();
    // A widget gets keyboard focus only in an active window. Without this wait the last check
    // would pass even if the table kept the focus.
    QVERIFY(QTest::qWaitForWindowActive(rig.table.get()));
    QCOMPARE(rig.table->focusPolicy(), Qt::NoFocus);
    // The focus policy covers clicks and the Tab key but does not stop a call to setFocus(), so
    // this case is tested separately.
    rig.table->setFocus(Qt::OtherFocusReason);
    QVERIFY(!rig.table->hasFocus());
}

QTEST_MAIN(TestRsDeviceList)
#include "tst_rsdevicelist.moc"

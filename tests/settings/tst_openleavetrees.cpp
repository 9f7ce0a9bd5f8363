/*
 * Opens, leaves and edits the value cells of the settings trees and compares the whole record
 * block byte for byte. A rig loads an image into a heap block, builds a tree whose items point
 * into it and adds a line edit to take the focus: TTreeRig for the settings groups, TSpecRig for
 * the specifications. Showing a rig refreshes the tree, which can correct fields, so the reference
 * image is taken after Show. Leaving an untouched editor must keep bytes and text, even for values
 * the editor cannot represent; a choice or a typed value must reach the record.
 */
#include <QtTest/QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstddef>
#include <cstring>
#include <memory>

#include "support/FocusedEditor.h"
#include "support/MemoryImage.h"
#include "support/OpenAndLeave.h"
#include "support/SpecTree.h"
#include "support/TreeEditing.h"
#include "settings/editors/TSpinBox.h"
#include "settings/items/TBrokerSettingsItem.h"
#include "settings/items/TBtsettingsaddonItem.h"
#include "settings/items/TMbrtuSettingsItem.h"
#include "settings/items/TMbtcpipSettingsItem.h"
#include "settings/items/TNtpSettingsItem.h"
#include "settings/items/TQivStoreSettingsItem.h"
#include "settings/items/TQivViolationSettingsItem.h"
#include "settings/items/TWifiSettingsItem.h"
#include "settings/records/TBrokerSettings.h"
#include "settings/records/TMbrtuSettings.h"
#include "settings/records/TMbtcpipSettings.h"
#include "settings/records/TModbusRequestSpec.h"
#include "settings/records/TMqttPublishSettings.h"
#include "settings/records/TMqttTopic.h"
#include "settings/records/TNtpSettings.h"
#include "settings/records/TSpecMqttAddon.h"
#include "settings/records/TSpecification.h"
#include "settings/records/TStoreSettings.h"
#include "settings/records/TViolationChannel.h"
#include "settings/records/TWifiSettings.h"

namespace {

// Every record a settings tree edits, side by side, so that one comparison
// catches a byte written anywhere.
#pragma pack(push, 1)
struct alignas(4) TTreeBlock
{
    // The items get pointers to these members, and groupsStoreChange_data finds fields through
    // offsetof, so neither depends on the order here. Packing keeps the members free of gaps that
    // belong to no record.
    TMbrtuSettings rtu;
    TMbtcpipSettings tcp;
    TWifiSettings wifi;
    TNtpSettings ntp;
    TBrokerSettings broker;
    TMqttPublishSettings publish;
    TMqttTopic topic;
    TStoreSettings store;
    TViolationChannel channels[3];
    uint32_t silenceTimeout;
};

// TSpecTree gets the block as a whole and Image() covers both arrays, so an edit of a
// specification that strays into an addon is noticed.
struct TSpecBlock
{
    TSpecification specs[3];
    TSpecMqttAddon addons[3];
};
#pragma pack(pop)

// The trees the families build from these groups.
enum class TVariant { SlaveLogger, MasterGateway, Cloud };

// One tree of settings groups over a block of its own: `variant` picks the groups and the flags
// they are built with, `image` the bytes they start from.
struct TTreeRig
{
    explicit TTreeRig(TVariant variant, const QByteArray& image)
        : block(new TTreeBlock)
    {
        // The block comes from a plain new, which leaves its fields unset, so the image is loaded
        // before any item can read them.
        LoadImage(*block, image);
        auto* layout = new QVBoxLayout(&window);
        tree = new TTestTree;
        layout->addWidget(tree);
        elsewhere = new QLineEdit(&window);
        layout->addWidget(elsewhere);
        window.resize(800, 900);

        TTreeBlock* b = block.get();
        switch (variant) {
        // The order of the Add calls sets the group numbers the tests use: 0 for the
        // TMbrtuSettings group, 1 for TMbtcpipSettings, 5 for TStoreSettings. A group put in ahead
        // of these shifts the numbers in unknownCodesShownAsUnknown and groupsStoreChange_data.
        case TVariant::SlaveLogger:
            tree->Add(new TMbrtuSettingsItem(&b->rtu, true, tree));
            tree->Add(new TMbtcpipSettingsItem(&b->tcp, tree));
            tree->Add(new TWifiSettingsItem(&b->wifi, tree));
            tree->Add(new TNtpSettingsItem(&b->ntp, tree));
            tree->Add(new TBrokerSettingsItem(false, false, &b->broker, &b->publish, tree));
            tree->Add(new TQivStoreSettingsItem(&b->store, true, true, true, tree));
            // The channels go in through one of two pointers while the other is null: the second
            // here, the first for MasterGateway. Both cases edit the same array of the block.
            tree->Add(new TQivViolationSettingsItem(nullptr, b->channels, true, tree, tree->delegate));
            tree->Add(new TBtsettingsaddonItem(&b->silenceTimeout, tree));
            break;
        case TVariant::MasterGateway:
            tree->Add(new TMbrtuSettingsItem(&b->rtu, false, tree));
            // Here the broker group works on the single topic; the other two variants give it the
            // publish settings.
            tree->Add(new TBrokerSettingsItem(true, false, &b->broker, &b->topic, tree));
            tree->Add(new TQivStoreSettingsItem(&b->store, false, false, false, tree));
            tree->Add(new TQivViolationSettingsItem(b->channels, nullptr, false, tree, tree->delegate));
            break;
        case TVariant::Cloud:
            tree->Add(new TBrokerSettingsItem(false, true, &b->broker, &b->publish, tree));
            break;
        }
    }

    // Refresh comes first, so the rows show the loaded image and any field it corrects is already
    // in the block when a test calls Image().
    bool Show()
    {
        tree->Refresh();
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    QByteArray Image() const { return ImageOf(*block); }
    // The group must exist in the variant, 0 to 7 for SlaveLogger, 0 to 3 for MasterGateway and 0
    // for Cloud, because topLevelItem gives null beyond the last one.
    QTreeWidgetItem* Row(int group, int row) const { return tree->topLevelItem(group)->child(row); }
    // Column 1 holds the values, and it is the column the tests edit.
    QModelIndex Cell(int group, int row) const { return tree->indexFromItem(Row(group, row), 1); }

    // Declared before `window` because members are destroyed in reverse order: the tree, a child
    // of the window, goes first, and its items never outlive the memory they point to.
    std::unique_ptr<TTreeBlock> block;
    QWidget window;
    TTestTree* tree;
    QLineEdit* elsewhere;
};

// The same arrangement for the specifications: the block is loaded before the tree is built, and
// declared before the window so that it is freed after the tree.
struct TSpecRig
{
    explicit TSpecRig(const QByteArray& image)
        : block(new TSpecBlock)
    {
        LoadImage(*block, image);
        auto* layout = new QVBoxLayout(&window);
        tree = new TSpecTree(block.get());
        layout->addWidget(tree);
        elsewhere = new QLineEdit(&window);
        layout->addWidget(elsewhere);
        window.resize(800, 900);
    }

    bool Show()
    {
        tree->Refresh();
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    QByteArray Image() const { return ImageOf(*block); }

    std::unique_ptr<TSpecBlock> block;
    QWidget window;
    TSpecTree* tree;
    QLineEdit* elsewhere;
};

// Blocks that hold what an instrument may send: codes no list carries,
// numbers beyond the editors' ranges, texts without their closing NUL.
QList<QPair<const char*, QByteArray>> Fills(int size)
{
    // `size` must be that of the block the image is loaded into. With 0xFF throughout, a 32-bit
    // field is 4294967295, or -1 if read as signed; with zeros, texts are empty and codes are 0.
    return {
        {"pattern 1", FillPattern(size, 1)},
        {"pattern 2", FillPattern(size, 2)},
        {"every word 0xFFFFFFFF", QByteArray(size, char(0xFF))},
        {"zeros", QByteArray(size, '\0')},
    };
}

// Takes the number as text, because the same four bytes of 0xFF read "-1" in some rows and
// "4294967295" in others.
QString Unknown(const QString& number)
{
    return QStringLiteral("Неизвестно (%1)").arg(number);
}

} // namespace

class TestOpenLeaveTrees : public QObject
{
    Q_OBJECT

private slots:
    void groupsKeepRecord_data();
    void groupsKeepRecord();
    void unknownCodesShownAsUnknown();
    void groupsStoreChange_data();
    void groupsStoreChange();
    void specTreeKeepsRecord_data();
    void specTreeKeepsRecord();
    void specStoresChange();
};

void TestOpenLeaveTrees::groupsKeepRecord_data()
{
    // The variant travels as an int, a type QtTest can store without registering the enum, and
    // groupsKeepRecord casts it back. Three variants and four fills give 12 rows for each way of
    // leaving.
    QTest::addColumn<int>("variant");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<TLeave>("way");
    const struct {
        TVariant variant;
        const char* name;
    } variants[] = {{TVariant::SlaveLogger, "slave, logger"},
                    {TVariant::MasterGateway, "master, gateway"},
                    {TVariant::Cloud, "cloud"}};
    for (const auto& v : variants) {
        for (const auto& fill : Fills(int(sizeof(TTreeBlock)))) {
            for (TLeave way : AllLeaves())
                QTest::addRow("%s, %s, %s", v.name, fill.first, LeaveName(way))
                    << int(v.variant) << fill.second << way;
        }
    }
}

// Every row of every group, opened and left without a change, leaves every
// byte of the records as the instrument sent it.
void TestOpenLeaveTrees::groupsKeepRecord()
{
    QFETCH(int, variant);
    QFETCH(QByteArray, image);
    QFETCH(TLeave, way);

    TTreeRig rig(TVariant(variant), image);
    QVERIFY(rig.Show());
    // One snapshot serves the whole loop, so a byte changed by one row cannot be taken for the
    // starting state of the next.
    const QByteArray shown = rig.Image();
    const QList<QPersistentModelIndex> cells = EditableCells(rig.tree, 1);
    QVERIFY(cells.size() >= 5);
    int opened = 0;
    for (const QPersistentModelIndex& cell : cells) {
        const QString text = cell.data().toString();
        if (!OpenAndLeave(rig.tree, cell, way, rig.elsewhere))
            continue; // a row without an editor
        ++opened;
        QVERIFY2(rig.Image() == shown, qPrintable(CellName(cell)));
        QVERIFY2(cell.data().toString() == text, qPrintable(CellName(cell)));
    }
    // Rows that open no editor are skipped without being counted. Without this bound the test
    // would pass even if no editor opened at all.
    QVERIFY(opened >= 5);
}

void TestOpenLeaveTrees::unknownCodesShownAsUnknown()
{
    // No list has an entry for a word of four 0xFF bytes. The rows of group 0 show it as a signed
    // -1, those of groups 1 and 5 as an unsigned 4294967295.
    TTreeRig rig(TVariant::SlaveLogger, QByteArray(int(sizeof(TTreeBlock)), char(0xFF)));
    QVERIFY(rig.Show());
    const struct {
        int group;
        int row;
        QString text;
    } rows[] = {
        {0, TMbrtuSettingsItem::BaudRow, Unknown("-1")},
        {0, TMbrtuSettingsItem::ParityRow, Unknown("-1")},
        {0, TMbrtuSettingsItem::StopBitsRow, Unknown("-1")},
        {1, TMbtcpipSettingsItem::DhcpRow, Unknown("4294967295")},
        {5, TQivStoreSettingsItem::SoundAlarmRow, Unknown("4294967295")},
        {5, TQivStoreSettingsItem::CalibrationRow, Unknown("4294967295")},
    };
    for (const auto& r : rows) {
        QCOMPARE(rig.Row(r.group, r.row)->text(1), r.text);
        // The editor opens on the same words, which cannot be chosen again.
        auto* combo = qobject_cast<QComboBox*>(OpenFocusedEditor(rig.tree, rig.Cell(r.group, r.row)));
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), r.text);
        auto* items = qobject_cast<QStandardItemModel*>(combo->model());
        QVERIFY(items);
        QVERIFY(!items->item(combo->currentIndex())->isEnabled());
        // Ends the editing of this cell, so the next row does not start with an editor still open.
        QVERIFY(OpenAndLeave(rig.tree, rig.Cell(r.group, r.row), TLeave::Escape, rig.elsewhere));
    }
}

void TestOpenLeaveTrees::groupsStoreChange_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("item");    // the combo item chosen, or -1
    QTest::addColumn<QString>("typed"); // else the text typed over the value
    QTest::addColumn<int>("offset");
    QTest::addColumn<uint>("stored");
    QTest::addColumn<QString>("shown");

    // Offsets count from the start of the block: that of the record plus that of the field within
    // it. The casts are needed because QtTest insists on the column's exact type, and offsetof
    // yields a size_t.
    const int rtu = int(offsetof(TTreeBlock, rtu));
    const int store = int(offsetof(TTreeBlock, store));
    // A combo position is not the stored code: item 1 is the speed 19200, and the record gets 4.
    QTest::newRow("speed chosen over an unknown code")
        << 0 << int(TMbrtuSettingsItem::BaudRow) << 1 << QString() << rtu + int(offsetof(TMbrtuSettings, baudCode))
        << 4u << "19200";
    QTest::newRow("parity chosen over an unknown code")
        << 0 << int(TMbrtuSettingsItem::ParityRow) << 0 << QString() << rtu + int(offsetof(TMbrtuSettings, parity))
        << 0u << "Нет";
    QTest::newRow("DHCP chosen over an unknown code")
        << 1 << int(TMbtcpipSettingsItem::DhcpRow) << 1 << QString()
        << int(offsetof(TTreeBlock, tcp)) + int(offsetof(TMbtcpipSettings, dhcp)) << 1u << "Вкл";
    QTest::newRow("sound alarm chosen over an unknown code")
        << 5 << int(TQivStoreSettingsItem::SoundAlarmRow) << 0 << QString()
        << store + int(offsetof(TStoreSettings, soundAlarm)) << 0u << "Выкл";
    QTest::newRow("calibration chosen over an unknown code")
        << 5 << int(TQivStoreSettingsItem::CalibrationRow) << 1 << QString()
        << store + int(offsetof(TStoreSettings, scdCalibration)) << 1u << "Вкл";
    // The editor opens at its maximum, 247, for an address beyond it; the
    // engineer can still choose that nearest value by typing it.
    QTest::newRow("address typed at the editor's limit")
        << 0 << int(TMbrtuSettingsItem::AddressRow) << -1 << "247" << rtu + int(offsetof(TMbrtuSettings, address))
        << 247u << "247";
    QTest::newRow("address typed")
        << 0 << int(TMbrtuSettingsItem::AddressRow) << -1 << "42" << rtu + int(offsetof(TMbrtuSettings, address))
        << 42u << "42";
}

// A choice or a typed value still reaches the record: only the unchanged
// editor stores nothing.
void TestOpenLeaveTrees::groupsStoreChange()
{
    QFETCH(int, group);
    QFETCH(int, row);
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(int, offset);
    QFETCH(uint, stored);
    QFETCH(QString, shown);

    // With 0xFF everywhere, the edited field starts from an unknown or out-of-range value, and the
    // bytes around it have a known content.
    TTreeRig rig(TVariant::SlaveLogger, QByteArray(int(sizeof(TTreeBlock)), char(0xFF)));
    QVERIFY(rig.Show());
    QByteArray expected = rig.Image();
    // Four bytes differ from the shown image and no others: an address of 42 turns FF FF FF FF
    // into 2A 00 00 00. The comparison below therefore also fails if a neighbouring field is
    // touched or the high bytes are left behind.
    expected.replace(offset, 4, LeUint32(stored));

    QWidget* editor = OpenFocusedEditor(rig.tree, rig.Cell(group, row));
    QVERIFY(editor);
    if (item >= 0) {
        auto* combo = qobject_cast<QComboBox*>(editor);
        QVERIFY(combo);
        combo->setCurrentIndex(item);
    } else {
        // Selects the old text, so the typed digits replace it instead of being added to it. Keys
        // go to the focus widget because that may be a child of the editor rather than the editor
        // itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        TypeText(QApplication::focusWidget(), typed);
    }
    // The record is compared only after Return has committed the editor; selecting an item or
    // typing is not yet a store.
    QVERIFY(CommitWithReturn(QApplication::focusWidget()));
    QCOMPARE(rig.Image(), expected);
    QCOMPARE(rig.Row(group, row)->text(1), shown);
}

void TestOpenLeaveTrees::specTreeKeepsRecord_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<TLeave>("way");
    // There are no variants here, so the four fills give four rows for each way of leaving.
    for (const auto& fill : Fills(int(sizeof(TSpecBlock)))) {
        for (TLeave way : AllLeaves())
            QTest::addRow("%s, %s", fill.first, LeaveName(way)) << fill.second << way;
    }
}

// The same for the specifications tree. Its rows correct some fields when
// shown (register counts made even, a function's fixed type): the record is
// compared from what it holds once shown.
void TestOpenLeaveTrees::specTreeKeepsRecord()
{
    QFETCH(QByteArray, image);
    QFETCH(TLeave, way);

    TSpecRig rig(image);
    QVERIFY(rig.Show());
    const QByteArray shown = rig.Image();
    int opened = 0;
    for (const QPersistentModelIndex& cell : EditableCells(rig.tree, 1)) {
        const QString text = cell.data().toString();
        if (!OpenAndLeave(rig.tree, cell, way, rig.elsewhere))
            continue;
        ++opened;
        QVERIFY2(rig.Image() == shown, qPrintable(CellName(cell)));
        QVERIFY2(cell.data().toString() == text, qPrintable(CellName(cell)));
    }
    // Counts opened editors, not editable cells, since cells without an editor are passed over
    // above.
    QVERIFY(opened >= 3);
}

// Function 5 is none of the four: shown as unknown, kept on leaving, and
// replaced when the engineer picks a function.
void TestOpenLeaveTrees::specStoresChange()
{
    QByteArray image(int(sizeof(TSpecBlock)), '\0');
    TModbusRequestSpec request{};
    request.function = 5;
    request.dataAddress = 70000;
    // Already even, so the correction of register counts on showing leaves it alone.
    request.registerCount = 2;
    request.reserved = 4;
    request.dataType = 12;
    // Puts the request at requests[0] of specs[0]. It replaces as many bytes as it holds, so the
    // image keeps its size and the other fields their places.
    image.replace(int(offsetof(TSpecBlock, specs) + offsetof(TSpecification, requests)), int(sizeof request),
                  ImageOf(request));
    TSpecRig rig(image);
    QVERIFY(rig.Show());
    // Child 1 of a specification is its first request; within that, row 0 is the function, row 1
    // the data address and row 2 the data type. The texts compared below confirm this layout.
    QTreeWidgetItem* requestNode = rig.tree->topLevelItem(0)->child(1);
    QTreeWidgetItem* functionRow = requestNode->child(0);
    QTreeWidgetItem* typeRow = requestNode->child(2);
    QCOMPARE(functionRow->text(1), Unknown("5"));
    QCOMPARE(typeRow->text(1), Unknown("12"));
    QCOMPARE(requestNode->child(1)->text(1), QString("70000"));
    const QByteArray shown = rig.Image();

    // The three rows hold values that need care: an unknown function, a large address and an
    // unknown type. They are left one after another against one snapshot, so a write by any of
    // them fails the comparison.
    for (QTreeWidgetItem* row : {functionRow, requestNode->child(1), typeRow}) {
        QVERIFY(OpenAndLeave(rig.tree, rig.tree->indexFromItem(row, 1), TLeave::FocusOut, rig.elsewhere));
        QCOMPARE(rig.Image(), shown);
    }

    auto* combo = qobject_cast<QComboBox*>(OpenFocusedEditor(rig.tree, rig.tree->indexFromItem(functionRow, 1)));
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), Unknown("5"));
    // Item 1 stands for function 3, so the position in the combo and the stored number differ; the
    // record and the row's text are both checked for the 3.
    combo->setCurrentIndex(1);
    QVERIFY(CommitWithReturn(combo));
    QCOMPARE(rig.block->specs[0].requests[0].function, 3);
    QCOMPARE(functionRow->text(1), QString("Чтение holding-регистров (3)"));
}

// The tree widgets need the QApplication that this main() creates, and the moc output below needs
// the complete class above it.
QTEST_MAIN(TestOpenLeaveTrees)
#include "tst_openleavetrees.moc"

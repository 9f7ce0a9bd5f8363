/*
 * Tests a settings tree over three gateway specifications, following the data from raw record
 * bytes through rows and editors and back to bytes. A test puts a TSpecBlock on the stack, fills
 * it with zeros or instrument bytes, and gives its address to a TSpecTree, which reads and
 * corrects the block in place. The block must therefore be filled before the tree is shown and
 * must outlive it, which is why it is declared first. Small helpers turn specification, request
 * and row numbers into tree items. Edits are checked both as row text and as record bytes, so a
 * stray write to a neighbouring field also shows up.
 */
#include <QtTest/QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>

#include <climits>
#include <cstring>

#include "support/MemoryImage.h"
#include "support/SpecTree.h"
#include "support/TreeEditing.h"
#include "settings/TGlobalSettingsDelegate.h"
#include "settings/TSettingsTreewidget.h"
#include "settings/editors/MyHighlighter.h"
#include "settings/editors/TSingleLineTextEdit.h"
#include "settings/editors/TSpinBox.h"
#include "settings/items/TOnespecItem.h"
#include "settings/items/TRequestItem.h"
#include "settings/records/TModbusRequestSpec.h"
#include "settings/records/TSpecMqttAddon.h"
#include "settings/records/TSpecification.h"

namespace {

// The specifications followed by their add-ons, as the gateway's block
// holds them.
#pragma pack(push, 1)
struct alignas(4) TSpecBlock
{
    // One specification takes 24 bytes of name plus five requests of 20 bytes, 124 in all, so
    // three of them fill the first 372 bytes. An add-on is 64 + 128 = 192 bytes, and three make
    // 576.
    TSpecification specs[3];
    TSpecMqttAddon addons[3];
};
#pragma pack(pop)
// The offsets worked out in the tests hold only while the compiler inserts no padding, so a
// changed record layout stops the build here instead of failing as odd byte differences later.
static_assert(sizeof(TSpecBlock) == 372 + 576, "specifications and add-ons without gaps");

// Builds the 20 bytes of one request in record order, which differs from the row order: the count
// comes before the type here, with the reserved word between them. Function and type are signed in
// the record; the cast keeps their bits, so a type of -1 becomes four 0xFF bytes.
QByteArray RequestImage(int32_t function, uint32_t address, uint32_t count, uint32_t reserved, int32_t type)
{
    return LeUint32(uint32_t(function)) + LeUint32(address) + LeUint32(count) + LeUint32(reserved)
        + LeUint32(uint32_t(type));
}

// The factory form of specification 0: name, then its five requests.
QByteArray FactorySpecImage()
{
    // These requests already satisfy the rules the tree enforces: the two-register types have even
    // counts, function 2 carries BIT, and function 16 carries TIME with two registers. That is why
    // recordImage can expect the bytes to survive being shown.
    return TextField("Dalmor", 24) + RequestImage(4, 8, 2, 4, 5) + RequestImage(4, 0, 6, 4, 7)
        + RequestImage(2, 51, 1, 4, 8) + RequestImage(4, 10, 2, 4, 9) + RequestImage(16, 1006, 2, 4, 9);
}

QTreeWidgetItem* SpecNode(QTreeWidget& tree, int spec)
{
    return tree.topLevelItem(spec);
}

// Child 0 of a specification is its add-on group. Row 0 there is the device name, which is stored
// in the specification record, while rows 1 and 2 come from the add-on record.
QTreeWidgetItem* AddonRow(QTreeWidget& tree, int spec, int row)
{
    return SpecNode(tree, spec)->child(0)->child(row);
}

// The add-on group takes the first place, so request 4 is child 5. The rows are 0 function, 1
// address, 2 type and 3 count.
QTreeWidgetItem* RequestRow(QTreeWidget& tree, int spec, int request, int row)
{
    return SpecNode(tree, spec)->child(1 + request)->child(row);
}

// An item view makes its cell editors direct children of the viewport, so looking one level deep
// finds an open editor without picking up the inner widgets of other controls.
bool AnyEditorOpen(QTreeWidget& tree)
{
    return !tree.viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
}

// The text editor keeps Return to itself; the view commits it when it
// loses the edit, as a click elsewhere does.
bool CommitTextEdit(TSpecTree& tree, QWidget* editor)
{
    // The view deletes a closed editor later, from the event loop. The guarded pointer turns null
    // when that happens, so waiting on it shows that the editor is really gone before the caller
    // checks the record.
    QPointer<QWidget> watched(editor);
    // The commit has to come before the close, because the view takes the text from the editor
    // while it is still open.
    emit tree.delegate->commitData(editor);
    emit tree.delegate->closeEditor(editor);
    return QTest::qWaitFor([&] { return watched.isNull(); }, 5000);
}

bool IsEnabled(const QTreeWidgetItem* row)
{
    return row->flags().testFlag(Qt::ItemIsEnabled);
}

} // namespace

// Qt Test runs the private slots as test cases, with initTestCase once before the others. A slot
// ending in _data fills the table for the slot of the same name, which then runs once per table
// row, so the two names must stay paired.
class TestSpecGroups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordImage();
    void treeShape();
    void requestShownAndCorrected_data();
    void requestShownAndCorrected();
    void requestEdited_data();
    void requestEdited();
    void heldRequestIsMarked();
    void disabledRowsOpenNoEditor();
    void typeChoicesFollowFunction_data();
    void typeChoicesFollowFunction();
    void texts_data();
    void texts();
    void fullWidthFieldsReadWithinWidth();
    void textWithoutWindows1251Byte();
    void payloadIsPlainText();
    void wrongEditorClassIsRefused();
};

void TestSpecGroups::initTestCase()
{
    // A default locale reaches only QLocale objects made afterwards, so it is set before any
    // widget exists. The expected texts still write numbers as plain digits, such as 70000, with
    // no group separator.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

// A specification read from the instrument lands field by field where the
// tree shows it.
void TestSpecGroups::recordImage()
{
    TSpecBlock block{};
    // Specification 1 is loaded rather than 0, so a wrong record stride would also be noticed.
    LoadImage(block.specs[1], FactorySpecImage());
    // A failed check inside a helper function returns only from that helper, so the test has to
    // stop itself before working on a half-loaded record.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(QByteArray(block.specs[1].deviceName), QByteArray("Dalmor"));
    // The last request is the one most sensitive to a wrong field size, since any error in the
    // name or in the requests before it shifts these values.
    const TModbusRequestSpec& last = block.specs[1].requests[4];
    QCOMPARE(last.function, 16);
    QCOMPARE(last.dataAddress, 1006u);
    QCOMPARE(last.registerCount, 2u);
    QCOMPARE(last.reserved, 4u);
    QCOMPARE(last.dataType, 9);
    // The add-on of specification i lies 372 + 192 * i bytes after the first
    // specification.
    const auto* base = reinterpret_cast<const char*>(&block);
    // For add-on 2 that is 372 + 384 = 756, and its payload starts 64 bytes further on, at 820,
    // right after the topic suffix.
    QCOMPARE(reinterpret_cast<const char*>(&block.addons[2]) - base, 372 + 2 * 192);
    QCOMPARE(reinterpret_cast<const char*>(block.addons[2].payload) - base, 372 + 2 * 192 + 64);

    // Showing the factory specification changes none of its bytes.
    TSpecTree tree(&block);
    ShowTree(tree);
    QCOMPARE(ImageOf(block.specs[1]), FactorySpecImage());
}

void TestSpecGroups::treeShape()
{
    // A zeroed block is enough here: the number of groups and rows and their titles must not
    // depend on what the records hold.
    TSpecBlock block{};
    TSpecTree tree(&block);
    ShowTree(tree);

    QCOMPARE(tree.topLevelItemCount(), 3);
    for (int spec = 0; spec < 3; ++spec) {
        QTreeWidgetItem* node = SpecNode(tree, spec);
        QCOMPARE(node->text(0), QStringLiteral("Spec %1").arg(spec));
        QCOMPARE(node->text(1), QString());
        QVERIFY(node->isExpanded());
        // One add-on group and five request groups.
        QCOMPARE(node->childCount(), 6);

        QTreeWidgetItem* addon = node->child(0);
        QCOMPARE(addon->text(0), QString("Настройки MQTT"));
        QCOMPARE(addon->text(1), QString());
        QCOMPARE(addon->childCount(), 3);
        QCOMPARE(addon->child(0)->text(0), QString("Наименование прибора"));
        QCOMPARE(addon->child(1)->text(0), QString("Дополнение темы MQTT публикации"));
        QCOMPARE(addon->child(2)->text(0), QString("Содержимое для MQTT публикации"));

        // Requests are numbered from 0, as the gateway counts them.
        for (int request = 0; request < 5; ++request) {
            QTreeWidgetItem* group = node->child(1 + request);
            QCOMPARE(group->text(0), QString("Настройки запроса №%1").arg(request));
            QCOMPARE(group->text(1), QString());
            QVERIFY(group->isExpanded());
            // The comparison is exact, so a title row must not carry the editable flag. Only the
            // rows below it open editors.
            QCOMPARE(group->flags(), Qt::ItemFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
            QCOMPARE(group->childCount(), 4);
            QCOMPARE(group->child(0)->text(0), QString("Функция Modbus"));
            QCOMPARE(group->child(1)->text(0), QString("Адрес данных"));
            QCOMPARE(group->child(2)->text(0), QString("Тип данных"));
            QCOMPARE(group->child(3)->text(0), QString("Количество регистров"));
        }
    }
}

// Each request as it arrives from the instrument: what its rows show,
// which rows can be edited, and the record after the corrections.
void TestSpecGroups::requestShownAndCorrected_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QStringList>("shown");
    // A plus means enabled, in the order function, address, type, count. The string "--+-"
    // therefore leaves only the type row open.
    QTest::addColumn<QString>("enabledRows"); // one character per row
    QTest::addColumn<QByteArray>("expected");

    const QString input4 = "Чтение input-регистров (4)";
    const QString holding3 = "Чтение holding-регистров (3)";

    // Type 0 has no rule about even counts, so the odd count of 3 stays.
    QTest::newRow("not executed: only the type row")
        << RequestImage(4, 22, 3, 4, 0) << QStringList{input4, "22", "Не выполнять", "3"} << "--+-"
        << RequestImage(4, 22, 3, 4, 0);
    // The upper limit of 10 registers holds even for a request that is not executed, so 40 is cut
    // to 10 in the record as well as in the row.
    QTest::newRow("not executed, count above 10")
        << RequestImage(3, 0, 40, 4, 0) << QStringList{holding3, "0", "Не выполнять", "10"} << "--+-"
        << RequestImage(3, 0, 10, 4, 0);
    // Function 2 can carry only BIT, so type 5 is rewritten to 8 and the type row is closed. The
    // count is left alone and stays editable.
    QTest::newRow("discrete inputs are BIT")
        << RequestImage(2, 51, 1, 4, 5) << QStringList{"Чтение дискретных входов (2)", "51", "BIT", "1"} << "++-+"
        << RequestImage(2, 51, 1, 4, 8);
    // Function 16 fixes both fields: type 1 becomes 9 and the count 7 becomes 2, whatever they
    // were before.
    QTest::newRow("write is TIME of two registers")
        << RequestImage(16, 1006, 7, 4, 1) << QStringList{"Запись holding-регистров (16)", "1006", "TIME", "2"}
        << "++--" << RequestImage(16, 1006, 2, 4, 9);
    // The type has to be corrected before the count. BIT is not allowed on function 3 and turns
    // into UINT32, and only then does the two-register rule apply and raise the count from 1 to 2.
    QTest::newRow("BIT on function 3 is UINT32, count even")
        << RequestImage(3, 3, 1, 4, 8) << QStringList{holding3, "3", "UINT32", "2"} << "++++"
        << RequestImage(3, 3, 2, 4, 5);
    QTest::newRow("FLOAT32 count 3 is 4")
        << RequestImage(4, 0, 3, 4, 7) << QStringList{input4, "0", "FLOAT32", "4"} << "++++"
        << RequestImage(4, 0, 4, 4, 7);
    QTest::newRow("TIMEISO count 9 is 10")
        << RequestImage(4, 0, 9, 4, 10) << QStringList{input4, "0", "TIMEISO", "10"} << "++++"
        << RequestImage(4, 0, 10, 4, 10);
    // Rounding up and the limit work together: 11 would round to 12, but the result must not go
    // above 10, which is itself even.
    QTest::newRow("INT32 count 11 is 10")
        << RequestImage(4, 0, 11, 4, 6) << QStringList{input4, "0", "INT32", "10"} << "++++"
        << RequestImage(4, 0, 10, 4, 6);
    QTest::newRow("UINT16 count 11 is 10, odd counts stay")
        << RequestImage(3, 0, 11, 4, 1) << QStringList{holding3, "0", "UINT16", "10"} << "++++"
        << RequestImage(3, 0, 10, 4, 1);
    QTest::newRow("INT16D100 count 3 stays")
        << RequestImage(3, 0, 3, 4, 4) << QStringList{holding3, "0", "INT16D100", "3"} << "++++"
        << RequestImage(3, 0, 3, 4, 4);
    // An odd count at the top of the 32-bit range must not wrap to 0.
    QTest::newRow("UINT32 count 0xFFFFFFFF is 10")
        << RequestImage(3, 0, 0xFFFFFFFFu, 4, 5) << QStringList{holding3, "0", "UINT32", "10"} << "++++"
        << RequestImage(3, 0, 10, 4, 5);
    // Codes no item carries are shown as what they are.
    QTest::newRow("unknown function 1 shown as unknown, kept")
        << RequestImage(1, 7, 2, 4, 1) << QStringList{"Неизвестно (1)", "7", "UINT16", "2"} << "++++"
        << RequestImage(1, 7, 2, 4, 1);
    // BIT is refused for an unknown function as well, while the function code itself is kept.
    QTest::newRow("unknown function 6 with BIT")
        << RequestImage(6, 7, 1, 4, 8) << QStringList{"Неизвестно (6)", "7", "UINT32", "2"} << "++++"
        << RequestImage(6, 7, 2, 4, 5);
    // An unknown type gets no two-register rule, so the odd count of 1 stays and the code is not
    // replaced by a known one.
    QTest::newRow("type 11 shown as unknown, kept")
        << RequestImage(3, 0, 1, 4, 11) << QStringList{holding3, "0", "Неизвестно (11)", "1"} << "++++"
        << RequestImage(3, 0, 1, 4, 11);
    QTest::newRow("type 19 shown as unknown, kept")
        << RequestImage(3, 0, 1, 4, 19) << QStringList{holding3, "0", "Неизвестно (19)", "1"} << "++++"
        << RequestImage(3, 0, 1, 4, 19);
    QTest::newRow("type -1 shown as unknown, kept")
        << RequestImage(3, 0, 1, 4, -1) << QStringList{holding3, "0", "Неизвестно (-1)", "1"} << "++++"
        << RequestImage(3, 0, 1, 4, -1);
    // The smallest 32-bit value has no positive counterpart, so it catches code that negates the
    // type or uses it as a list position.
    QTest::newRow("type INT_MIN")
        << RequestImage(3, 0, 1, 4, INT_MIN) << QStringList{holding3, "0", "Неизвестно (-2147483648)", "1"} << "++++"
        << RequestImage(3, 0, 1, 4, INT_MIN);
    // The reserved word holds a striking value here to prove that it passes through untouched,
    // although no row shows it.
    QTest::newRow("address beyond the editor range is shown as read")
        << RequestImage(3, 70000, 1, 0xDEADBEEF, 2) << QStringList{holding3, "70000", "INT16", "1"} << "++++"
        << RequestImage(3, 70000, 1, 0xDEADBEEF, 2);
}

void TestSpecGroups::requestShownAndCorrected()
{
    QFETCH(QByteArray, image);
    QFETCH(QStringList, shown);
    QFETCH(QString, enabledRows);
    QFETCH(QByteArray, expected);

    TSpecBlock block{};
    LoadImage(block.specs[0].requests[2], image);
    if (QTest::currentTestFailed())
        return;
    // These neighbours are all zero. Taking their bytes before the tree exists also proves that
    // showing a request with type 0 and count 0 does not correct it.
    const QByteArray neighbours = ImageOf(block.specs[0].requests[1]) + ImageOf(block.specs[0].requests[3]);

    TSpecTree tree(&block);
    ShowTree(tree);
    for (int row = 0; row < 4; ++row) {
        QTreeWidgetItem* item = RequestRow(tree, 0, 2, row);
        QCOMPARE(item->data(1, Qt::DisplayRole).toString(), shown.at(row));
        QCOMPARE(IsEnabled(item), enabledRows.at(row) == QLatin1Char('+'));
        // The editable flag stays on even in a closed row. Opening and closing a row switches only
        // the enabled flag, and the view needs both before it starts an editor.
        QCOMPARE(item->flags().testFlag(Qt::ItemIsEditable), true);
    }
    // No edit has been made at this point: showing the tree is enough to write the corrections
    // into the record.
    QCOMPARE(ImageOf(block.specs[0].requests[2]), expected);
    QCOMPARE(ImageOf(block.specs[0].requests[1]) + ImageOf(block.specs[0].requests[3]), neighbours);

    // A second refresh starts from the corrected record and changes nothing.
    tree.Refresh();
    QCOMPARE(ImageOf(block.specs[0].requests[2]), expected);
}

// Edits through the tree's own editors and delegate, each ending with the
// record bytes the instrument will get.
void TestSpecGroups::requestEdited_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("row");
    // For the function row, positions 0 to 3 stand for functions 2, 3, 4 and 16. For the type row,
    // the position equals the type code.
    QTest::addColumn<int>("choice"); // combo position or spin value
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("function 2 makes BIT, count stays")
        << RequestImage(3, 3, 3, 4, 1) << 0 << 0 << "Чтение дискретных входов (2)" << RequestImage(2, 3, 3, 4, 8);
    QTest::newRow("function 16 makes TIME and two registers")
        << RequestImage(3, 3, 5, 4, 1) << 0 << 3 << "Запись holding-регистров (16)"
        << RequestImage(16, 3, 2, 4, 9);
    // The edit of one row sets off the same chain of corrections as a refresh: function 4 rules
    // out BIT, the type becomes UINT32, and the count of 1 then rises to 2.
    QTest::newRow("function 2 to 4: BIT becomes UINT32, count 1 becomes 2")
        << RequestImage(2, 40, 1, 4, 8) << 0 << 2 << "Чтение input-регистров (4)" << RequestImage(4, 40, 2, 4, 5);
    QTest::newRow("function 16 to 3 keeps TIME")
        << RequestImage(16, 1006, 2, 4, 9) << 0 << 1 << "Чтение holding-регистров (3)"
        << RequestImage(3, 1006, 2, 4, 9);
    // The combo must show the unknown code as its current text without shifting the real choices,
    // so position 1 is still function 3.
    QTest::newRow("unknown function stored once picked")
        << RequestImage(1, 0, 2, 4, 1) << 0 << 1 << "Чтение holding-регистров (3)" << RequestImage(3, 0, 2, 4, 1);
    QTest::newRow("address 65535") << RequestImage(4, 0, 2, 4, 5) << 1 << 65535 << "65535"
                                   << RequestImage(4, 65535, 2, 4, 5);
    QTest::newRow("address 0") << RequestImage(4, 12, 2, 4, 5) << 1 << 0 << "0" << RequestImage(4, 0, 2, 4, 5);
    QTest::newRow("type FLOAT32 with count 3 stores 4")
        << RequestImage(4, 0, 3, 4, 1) << 2 << 7 << "FLOAT32" << RequestImage(4, 0, 4, 4, 7);
    QTest::newRow("type not executed") << RequestImage(4, 0, 3, 4, 1) << 2 << 0 << "Не выполнять"
                                       << RequestImage(4, 0, 3, 4, 0);
    // Function 2 normally closes the type row. It is open here because the stored type is 0, and
    // BIT is the choice that puts the request back to work.
    QTest::newRow("type chosen again on function 2 is BIT")
        << RequestImage(2, 51, 1, 4, 0) << 2 << 8 << "BIT" << RequestImage(2, 51, 1, 4, 8);
    QTest::newRow("type 19 replaced by UINT16")
        << RequestImage(3, 0, 1, 4, 19) << 2 << 1 << "UINT16" << RequestImage(3, 0, 1, 4, 1);
    QTest::newRow("count 7 of UINT16") << RequestImage(3, 0, 1, 4, 1) << 3 << 7 << "7" << RequestImage(3, 0, 7, 4, 1);
    QTest::newRow("count 3 of INT32 stores 4")
        << RequestImage(3, 0, 2, 4, 6) << 3 << 3 << "4" << RequestImage(3, 0, 4, 4, 6);
    // Only function 16 fixes the count of a TIME request. On function 4 it can be edited and
    // follows the even rule, so 9 becomes 10.
    QTest::newRow("count 9 of TIME stores 10")
        << RequestImage(4, 0, 2, 4, 9) << 3 << 9 << "10" << RequestImage(4, 0, 10, 4, 9);
    QTest::newRow("count of BIT inputs 1 to 10")
        << RequestImage(2, 0, 1, 4, 8) << 3 << 10 << "10" << RequestImage(2, 0, 10, 4, 8);
}

void TestSpecGroups::requestEdited()
{
    QFETCH(QByteArray, image);
    QFETCH(int, row);
    QFETCH(int, choice);
    QFETCH(QString, shown);
    QFETCH(QByteArray, expected);

    TSpecBlock block{};
    LoadImage(block.specs[2].requests[4], image);
    if (QTest::currentTestFailed())
        return;
    const QByteArray before = ImageOf(block);

    TSpecTree tree(&block);
    ShowTree(tree);
    QTreeWidgetItem* item = RequestRow(tree, 2, 4, row);
    // Function and type are chosen from lists; address and count are numbers in spin boxes.
    if (row == 0 || row == 2) {
        auto* combo = OpenEditor<QComboBox>(tree, item);
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), item->text(1));
        combo->setCurrentIndex(choice);
        QVERIFY(CommitWithReturn(combo));
    } else {
        auto* spin = OpenEditor<TSpinBox>(tree, item);
        QVERIFY(spin);
        QCOMPARE(spin->value(), item->data(1, Qt::DisplayRole).toInt());
        // Selecting everything first makes the typed digits replace the old number instead of
        // being added to it.
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QString::number(choice));
        QVERIFY(CommitWithReturn(spin));
    }
    QCOMPARE(item->data(1, Qt::DisplayRole).toString(), shown);
    QCOMPARE(ImageOf(block.specs[2].requests[4]), expected);

    // Nothing else in the block moved.
    QByteArray after = ImageOf(block);
    // The last request of the last specification starts at 2 * 124 + 24 + 4 * 20 = 352 and ends at
    // 372, where the add-ons begin. A write running past it would change the first add-on.
    const int offset = int(reinterpret_cast<const char*>(&block.specs[2].requests[4])
                           - reinterpret_cast<const char*>(&block));
    // The old bytes of the edited request are put back into the copy, so any difference that
    // remains lies outside it.
    after.replace(offset, int(sizeof(TModbusRequestSpec)), before.mid(offset, int(sizeof(TModbusRequestSpec))));
    QCOMPARE(after, before);
}

// Where the instrument holds a request otherwise than the group shows it,
// the group's title row says so and names each held field under its row's
// name, in the rows' order, whatever the group shows since.
void TestSpecGroups::heldRequestIsMarked()
{
    TSpecBlock block{};
    LoadImage(block.specs[0], FactorySpecImage());
    if (QTest::currentTestFailed())
        return;
    TSpecTree tree(&block);
    ShowTree(tree);
    // The same request is reached in two ways: through its item object, which takes the held
    // record, and through its title row, where the mark appears.
    TRequestItem* item = tree.specItems.at(0)->RequestItems().at(4);
    QTreeWidgetItem* node = SpecNode(tree, 0)->child(5);
    // Both columns of the title row: the title stays, the rest is the mark.
    auto mark = [node] {
        return QStringList{node->text(0), node->toolTip(0),
                           node->icon(1).isNull() ? QStringLiteral("no icon") : QStringLiteral("icon"),
                           node->text(1), node->toolTip(1)};
    };
    const QString title = QStringLiteral("Настройки запроса №4");
    const QStringList none{title, QString(), QStringLiteral("no icon"), QString(), QString()};
    QCOMPARE(mark(), none);

    TModbusRequestSpec held{};
    // Function and address match what the group shows; type and count differ. The tip must still
    // list all four fields, and it shows the held count of 3 for UINT32 as it is, not rounded up
    // to 4.
    LoadImage(held, RequestImage(16, 1006, 3, 4, 5));
    const QString heldTip = QStringLiteral("В шлюзе:\n"
                                           "Функция Modbus: Запись holding-регистров (16)\n"
                                           "Адрес данных: 1006\n"
                                           "Тип данных: UINT32\n"
                                           "Количество регистров: 3");
    const QStringList marked{title, heldTip, QStringLiteral("icon"), QStringLiteral("В шлюзе иначе"), heldTip};
    // Shown at once, and again with every refresh.
    item->SetHeld(&held);
    QCOMPARE(mark(), marked);
    tree.Refresh();
    QCOMPARE(mark(), marked);

    // Codes no list carries, as the rows would show them.
    LoadImage(held, RequestImage(7, 65536, 4000000000u, 4, 23));
    tree.Refresh();
    const QString unknownTip = QStringLiteral("В шлюзе:\n"
                                              "Функция Modbus: Неизвестно (7)\n"
                                              "Адрес данных: 65536\n"
                                              "Тип данных: Неизвестно (23)\n"
                                              "Количество регистров: 4000000000");
    QCOMPARE(node->toolTip(0), unknownTip);
    QCOMPARE(node->toolTip(1), unknownTip);

    // An edit shows the group again: the mark stays, the rows show the edit.
    QTreeWidgetItem* address = RequestRow(tree, 0, 4, 1);
    auto* spin = OpenEditor<TSpinBox>(tree, address);
    QVERIFY(spin);
    // The group now shows 1010 while the held record still says 65536, so the tip must keep
    // following the held record and not the edited row.
    spin->setValue(1010);
    QVERIFY(CommitWithReturn(spin));
    QCOMPARE(address->text(1), QStringLiteral("1010"));
    QCOMPARE(mark().at(3), QStringLiteral("В шлюзе иначе"));
    QCOMPARE(node->toolTip(1), unknownTip);

    // Once the instrument holds what is shown, nothing is left of the mark,
    // at once and after a refresh.
    item->SetHeld(nullptr);
    QCOMPARE(mark(), none);
    tree.Refresh();
    QCOMPARE(mark(), none);
    // The other requests never showed one.
    for (int r = 0; r < 4; ++r) {
        QVERIFY(SpecNode(tree, 0)->child(1 + r)->toolTip(0).isEmpty());
        QVERIFY(SpecNode(tree, 0)->child(1 + r)->toolTip(1).isEmpty());
    }
}

void TestSpecGroups::disabledRowsOpenNoEditor()
{
    TSpecBlock block{};
    LoadImage(block.specs[0].requests[0], RequestImage(16, 1006, 2, 4, 9));
    LoadImage(block.specs[0].requests[1], RequestImage(4, 0, 2, 4, 0));
    TSpecTree tree(&block);
    ShowTree(tree);

    // Function 16: type and count are fixed.
    for (int row : {2, 3}) {
        // The warning must be announced before the call that causes it. An announced message that
        // never arrives fails the test, so this also proves that the view refused the edit.
        QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
        tree.editItem(RequestRow(tree, 0, 0, row), 1);
        QVERIFY(!AnyEditorOpen(tree));
    }
    // Not executed: only the type can be chosen.
    for (int row : {0, 1, 3}) {
        QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
        tree.editItem(RequestRow(tree, 0, 1, row), 1);
        QVERIFY(!AnyEditorOpen(tree));
    }
    auto* combo = OpenEditor<QComboBox>(tree, RequestRow(tree, 0, 1, 2));
    QVERIFY(combo);
    // Position 5 is UINT32. The stored count of 2 is already even, so the type is the only field
    // that changes, and leaving type 0 opens the other three rows.
    combo->setCurrentIndex(5);
    QVERIFY(CommitWithReturn(combo));
    for (int row = 0; row < 4; ++row)
        QVERIFY(IsEnabled(RequestRow(tree, 0, 1, row)));
    QCOMPARE(ImageOf(block.specs[0].requests[1]), RequestImage(4, 0, 2, 4, 5));
}

void TestSpecGroups::typeChoicesFollowFunction_data()
{
    QTest::addColumn<int32_t>("function");
    // The character position is the type code: for function 2, only 0 (not executed) and 8 (BIT)
    // are open.
    QTest::addColumn<QString>("allowed"); // one character per data type

    QTest::newRow("function 2") << int32_t(2) << "+-------+--";
    // Only TIME is left for function 16. Even "not executed" cannot be picked, although a record
    // that already holds it is kept and shown.
    QTest::newRow("function 16") << int32_t(16) << "---------+-";
    QTest::newRow("function 3") << int32_t(3) << "++++++++-++";
    QTest::newRow("function 4") << int32_t(4) << "++++++++-++";
    QTest::newRow("unknown function 5") << int32_t(5) << "++++++++-++";
}

// With the type row open (a request not executed), the choices left are
// those the function can carry.
void TestSpecGroups::typeChoicesFollowFunction()
{
    QFETCH(int32_t, function);
    QFETCH(QString, allowed);

    TSpecBlock block{};
    // Type 0 keeps the type row open for functions 2 and 16, which would otherwise close it. The
    // count of 2 suits the other types, so nothing is corrected on showing.
    LoadImage(block.specs[1].requests[3], RequestImage(function, 0, 2, 4, 0));
    TSpecTree tree(&block);
    ShowTree(tree);
    auto* combo = OpenEditor<QComboBox>(tree, RequestRow(tree, 1, 3, 2));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 11);
    QCOMPARE(combo->currentIndex(), 0);
    const QStringList types{"Не выполнять", "UINT16", "INT16", "INT16D10", "INT16D100", "UINT32",
                            "INT32", "FLOAT32", "BIT", "TIME", "TIMEISO"};
    for (int i = 0; i < 11; ++i) {
        QCOMPARE(combo->itemText(i), types.at(i));
        const Qt::ItemFlags flags = combo->model()->flags(combo->model()->index(i, 0));
        const bool enabled = allowed.at(i) == QLatin1Char('+');
        // A choice is closed by losing both flags, so it is greyed out and also cannot be
        // selected.
        QCOMPARE(flags.testFlag(Qt::ItemIsEnabled), enabled);
        QCOMPARE(flags.testFlag(Qt::ItemIsSelectable), enabled);
    }
    // Left without a choice, the request stays as it was.
    QVERIFY(CommitWithReturn(combo));
    QCOMPARE(ImageOf(block.specs[1].requests[3]), RequestImage(function, 0, 2, 4, 0));
}

void TestSpecGroups::texts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("field"); // the whole field as stored

    const QString cyrillic = QString::fromUtf8("Прибор");
    // Windows-1251 uses one byte per letter, so the six letters take six bytes, where UTF-8 would
    // need twelve.
    const QByteArray cyrillicBytes("\xCF\xF0\xE8\xE1\xEE\xF0");

    QTest::newRow("name") << 0 << cyrillic << cyrillic << TextField(cyrillicBytes, 24);
    // The longest text is one byte shorter than its field, because the closing NUL needs a place:
    // 23 of 24, 63 of 64 and 127 of 128.
    QTest::newRow("name of 23") << 0 << QString(23, 'n') << QString(23, 'n') << TextField(QByteArray(23, 'n'), 24);
    QTest::newRow("name of 30 keeps 23") << 0 << QString(30, 'n') << QString(23, 'n')
                                         << TextField(QByteArray(23, 'n'), 24);
    QTest::newRow("name emptied") << 0 << QString() << QString() << QByteArray(24, '\0');
    QTest::newRow("topic suffix") << 1 << "/room1" << "/room1" << TextField("/room1", 64);
    QTest::newRow("topic suffix of 63") << 1 << QString(63, 't') << QString(63, 't')
                                        << TextField(QByteArray(63, 't'), 64);
    QTest::newRow("topic suffix of 70 keeps 63") << 1 << QString(70, 't') << QString(63, 't')
                                                 << TextField(QByteArray(63, 't'), 64);
    QTest::newRow("payload") << 2 << "{\"t\":%1}" << "{\"t\":%1}" << TextField("{\"t\":%1}", 128);
    QTest::newRow("payload of 127") << 2 << QString(127, 'p') << QString(127, 'p')
                                    << TextField(QByteArray(127, 'p'), 128);
    QTest::newRow("payload of 200 keeps 127") << 2 << QString(200, 'p') << QString(127, 'p')
                                              << TextField(QByteArray(127, 'p'), 128);
}

// Texts typed (or pasted) into the editors land in their fields as
// Windows-1251, within the field and ending with a NUL inside it.
void TestSpecGroups::texts()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QByteArray, field);

    TSpecBlock block{};
    // Old contents longer than the new ones must not survive behind them.
    std::memset(block.specs[1].deviceName, 'x', 23);
    std::memset(block.addons[1].topicSuffix, 'x', 63);
    std::memset(block.addons[1].payload, 'x', 127);
    const QByteArray before = ImageOf(block);

    TSpecTree tree(&block);
    ShowTree(tree);
    QTreeWidgetItem* item = AddonRow(tree, 1, row);
    if (row < 2) {
        auto* edit = OpenEditor<QLineEdit>(tree, item);
        QVERIFY(edit);
        QCOMPARE(edit->text(), item->text(1));
        QVERIFY(!edit->isReadOnly());
        // The line editors enforce the limit themselves, so surplus characters are refused while
        // typing.
        QCOMPARE(edit->maxLength(), row == 0 ? 23 : 63);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Each character is sent as the text of its own key event with an unknown key, so Cyrillic
        // letters need no key code.
        for (const QChar ch : typed)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QVERIFY(CommitWithReturn(edit));
    } else {
        auto* edit = OpenEditor<TSingleLineTextEdit>(tree, item);
        QVERIFY(edit);
        QCOMPARE(edit->toPlainText(), item->text(1));
        edit->selectAll();
        // The whole text arrives in one step and replaces the selection, so the cut from 200 to
        // 127 characters cannot rely on counting key presses.
        edit->insertPlainText(typed); // as a paste
        QVERIFY(CommitTextEdit(tree, edit));
    }
    QCOMPARE(item->text(1), shown);

    // The device name lives in the specification and the other two texts in the add-on of the same
    // number, so the rows of one group write to two distant places in the block.
    const char* bytes = row == 0 ? block.specs[1].deviceName
                        : row == 1 ? block.addons[1].topicSuffix
                                   : block.addons[1].payload;
    QCOMPARE(QByteArray(bytes, field.size()), field);

    // Every other byte of the block is as it was.
    QByteArray after = ImageOf(block);
    // For the payload this is 372 + 192 + 64 = 628. The field ends at 756, where the next add-on
    // starts.
    const int offset = int(bytes - reinterpret_cast<const char*>(&block));
    after.replace(offset, field.size(), before.mid(offset, field.size()));
    QCOMPARE(after, before);
}

// Fields filled to their last byte (no NUL) are read within their width.
void TestSpecGroups::fullWidthFieldsReadWithinWidth()
{
    TSpecBlock block{};
    // Such a field cannot come from the editors, which stop at 23 characters, but a record read
    // from the instrument may hold it. All 24 characters must then be shown.
    std::memset(block.specs[0].deviceName, 'N', 24);
    std::memset(block.addons[0].topicSuffix, 'T', 64);
    std::memset(block.addons[0].payload, 'P', 128);
    // What follows each field would show if the reading ran on.
    block.specs[0].requests[0].function = 0x41414141;
    block.addons[1].topicSuffix[0] = 'Z';

    TSpecTree tree(&block);
    ShowTree(tree);
    QCOMPARE(AddonRow(tree, 0, 0)->text(1), QString(24, 'N'));
    QCOMPARE(AddonRow(tree, 0, 1)->text(1), QString(64, 'T'));
    QCOMPARE(AddonRow(tree, 0, 2)->text(1), QString(128, 'P'));
}

// A character that has no Windows-1251 byte ends the stored text; the row
// shows what was stored, not what was typed.
void TestSpecGroups::textWithoutWindows1251Byte()
{
    TSpecBlock block{};
    TSpecTree tree(&block);
    ShowTree(tree);
    auto* edit = OpenEditor<QLineEdit>(tree, AddonRow(tree, 2, 0));
    QVERIFY(edit);
    // The text has five characters, well under the limit of 23, so only the third character can be
    // what ends it. The letters after it are dropped too, and the rest of the field is zero.
    edit->setText(QString::fromUtf8("ab\u00e9cd"));
    QVERIFY(CommitWithReturn(edit));
    QCOMPARE(QByteArray(block.specs[2].deviceName, 24), TextField("ab", 24));
    QCOMPARE(AddonRow(tree, 2, 0)->text(1), QString("ab"));
}

// The payload editor: limits, help, highlighting, and markup kept as text.
void TestSpecGroups::payloadIsPlainText()
{
    TSpecBlock block{};
    // The 13 bytes go into a zeroed field, so a NUL follows them.
    const QByteArray markup("<b>%1</b> \"q\"");
    std::memcpy(block.addons[0].payload, markup.constData(), size_t(markup.size()));
    TSpecTree tree(&block);
    ShowTree(tree);

    auto* edit = OpenEditor<TSingleLineTextEdit>(tree, AddonRow(tree, 0, 2));
    QVERIFY(edit);
    // Tags that were read as rich text would be missing from the plain text, so this equality
    // shows that the editor took them literally.
    QCOMPARE(edit->toPlainText(), QString::fromLatin1(markup));
    QCOMPARE(edit->toolTip(), QString("Макросы ответов на запросы:\r\n%y - все значения...\r\n"));
    // A syntax highlighter is a child of the document it works on. Exactly one must be there, so
    // that filling the editor does not add a second.
    QCOMPARE(edit->document()->findChildren<MyHighlighter*>().size(), 1);
    QVERIFY(CommitTextEdit(tree, edit));
    QCOMPARE(QByteArray(block.addons[0].payload, 128), TextField(markup, 128));
}

void TestSpecGroups::wrongEditorClassIsRefused()
{
    TSpecBlock block{};
    LoadImage(block.specs[0].requests[0], RequestImage(4, 5, 2, 4, 5));
    const QByteArray before = ImageOf(block);
    TSpecTree tree(&block);
    ShowTree(tree);

    QLineEdit lineEdit;
    QComboBox combo;
    TSpinBox spin;
    spin.setRange(0, 100);
    // The spin box holds 0, while the record has address 5 and function 4. A value taken over by
    // mistake would therefore be visible in the final comparison.
    spin.setValue(0);
    QAbstractItemModel* model = tree.model();
    const QModelIndex functionCell = tree.indexFromItem(RequestRow(tree, 0, 0, 0), 1);
    const QModelIndex addressCell = tree.indexFromItem(RequestRow(tree, 0, 0, 1), 1);
    const QModelIndex nameCell = tree.indexFromItem(AddonRow(tree, 0, 0), 1);
    const QModelIndex payloadCell = tree.indexFromItem(AddonRow(tree, 0, 2), 1);

    TOnespecItem* spec = tree.specItems.at(0);
    // The editor class is the right one for an address row, yet the specification item itself must
    // still refuse it, because the row belongs to one of its request groups.
    QVERIFY(!spec->SetModelData(&spin, model, addressCell));
    // The sub-groups answer through the delegate; each refuses a foreign
    // editor class for its row, and the record stays.
    const auto groups = tree.findChildren<TSettingsItemsGroup*>();
    int refusals = 0;
    for (TSettingsItemsGroup* group : groups) {
        // The specification is itself a settings group and was already checked above, so it is
        // left out and only the sub-group that owns the row is asked.
        if (group->IsOwnIndex(addressCell) && group != spec) {
            QVERIFY(!group->SetModelData(&lineEdit, model, addressCell));
            QVERIFY(!group->SetModelData(&spin, model, functionCell));
            // The refusal applies in both directions: a foreign editor is neither read from nor
            // filled.
            QVERIFY(!group->SetEditorData(&combo, addressCell));
            ++refusals;
        }
        if (group->IsOwnIndex(nameCell) && group != spec) {
            QVERIFY(!group->SetModelData(&combo, model, nameCell));
            QVERIFY(!group->SetModelData(&lineEdit, model, payloadCell));
            ++refusals;
        }
    }
    // One request group and one add-on group must have answered. Without the count, the loop would
    // also pass if no group claimed either row.
    QCOMPARE(refusals, 2);
    QCOMPARE(ImageOf(block), before);
}

// The macro supplies main with an application object, which widgets need before they are created.
// The class with Q_OBJECT is defined in a source file, so its moc file has to be included after
// it.
QTEST_MAIN(TestSpecGroups)
#include "tst_specgroups.moc"

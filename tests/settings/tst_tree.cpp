/*
 * Exercises a settings tree, its item groups, the delegate that routes editing to them, and a tree
 * item that shows durations as text. A small test group stands in for the real ones: it copies an
 * int record into its rows, and it appends each update or delegate call to one shared log, so a
 * test can check both the outcome and who was asked in what order. The delegate asks groups in the
 * order they were registered, while refresh, error and reset walk the tree's own list, so the
 * fixture fills both. The log and the default locale are global and are put back before each test
 * and each data row.
 */
#include <QtTest/QtTest>

#include <QLineEdit>
#include <QSet>
#include <QStandardItemModel>
#include <QTreeWidget>

#include "app/Resources.h"
#include "settings/TDurationSettingItem.h"
#include "settings/TGlobalSettingsDelegate.h"
#include "settings/TSettingsItemsGroup.h"
#include "settings/TSettingsTreewidget.h"

namespace {

// Shared log of which group did what, in order.
QStringList g_calls;

// A group of three value rows (the first with one grandchild) bound to an
// int record; it gives a QLineEdit for the rows listed in editorRows and
// handles editor data for the rows in dataRows.
class TTestGroup : public TSettingsItemsGroup
{
public:
    // With a parentRow the title row goes under that row instead of at the top level, which nests
    // this group inside another one. The tree is handed to the base in both cases.
    TTestGroup(const QString& name, int* record, QTreeWidget* tree, QTreeWidgetItem* parentRow = nullptr)
        : TSettingsItemsGroup(parentRow ? new QTreeWidgetItem(parentRow, {name, QString()})
                                        : new QTreeWidgetItem(tree, {name, QString()}),
                              tree)
        , name(name)
        , record(record)
    {
        setObjectName(name);
        for (int i = 0; i < 3; ++i)
            rows.append(new QTreeWidgetItem(node, {QStringLiteral("%1 row %2").arg(name).arg(i), QString()}));
        // Sits two levels below the title row, so tests can tell what reaches direct rows only
        // from what goes deeper.
        grandchild = new QTreeWidgetItem(rows[0], {QStringLiteral("%1 sub").arg(name), QString()});
    }

    // Reads the record afresh on each call, so a change to the record shows in the rows only after
    // the next update. SetState with a null icon and empty text also takes away an earlier error
    // mark.
    void UpdateView() override
    {
        g_calls << name + ":update";
        SetState(true, true, QIcon(QString()), QString());
        node->setExpanded(true);
        for (int i = 0; i < 3; ++i)
            rows[i]->setText(1, QString::number(record[i]));
    }

    // The row number counts within the index's direct parent, not within this group. Row 0 of a
    // group nested under G0 therefore looks like row 0 to G0 as well, and G0 may serve it if 0 is
    // in its editorRows.
    QWidget* CreateEditor(QWidget* parent, const QModelIndex& index) const override
    {
        g_calls << name + ":create";
        if (!editorRows.contains(index.row()))
            return nullptr;
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(name);
        return editor;
    }

    // Puts the group's name before the value, so the editor's text tells which group filled it:
    // row value 5 in G1 gives "G1:5". Returning false passes the index on to the next group.
    bool SetEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        g_calls << name + ":editorData";
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || !dataRows.contains(index.row()))
            return false;
        line->setText(name + ":" + index.data(Qt::EditRole).toString());
        return true;
    }

    // Stores the text in the model and the number in the record, so both agree afterwards. Text
    // that is no number is stored as 0 in the record.
    bool SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        g_calls << name + ":modelData";
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || !dataRows.contains(index.row()))
            return false;
        // Read the editor first: the model change reloads open editors.
        const QString text = line->text();
        model->setData(index, text, Qt::EditRole);
        // The index stays inside the three-int record only while dataRows holds nothing but 0 to
        // 2.
        record[index.row()] = text.toInt();
        return true;
    }

    QTreeWidgetItem* Node() const { return node; }

    QString name;
    // Points at three ints owned by the caller; UpdateView reads all three.
    int* record;
    QList<QTreeWidgetItem*> rows;
    QTreeWidgetItem* grandchild;
    QSet<int> editorRows{0, 1, 2};
    QSet<int> dataRows{0, 1, 2};
};

// A settings tree built the way the family trees are: groups, then one
// delegate with every group registered, then the list in display order.
class TTestTree : public TSettingsTreewidget
{
public:
    // Takes at most three groups, because each one is bound to a row of records. Group g gets the
    // name "G" plus g, so G1 starts with the values 4, 5 and 6.
    explicit TTestTree(int groupCount, QWidget* parent = nullptr)
        : TSettingsTreewidget(parent)
    {
        for (int g = 0; g < groupCount; ++g)
            made.append(new TTestGroup(QStringLiteral("G%1").arg(g), records[g], this));
        delegate = new TGlobalSettingsDelegate(this);
        for (TTestGroup* group : made)
            delegate->AddItemsGroup(group);
        setItemDelegate(delegate);
        // This list is what Refresh and ResetState walk, and its order is the one the tests expect
        // in the log. A group added only to the delegate gets edits but no updates.
        for (TTestGroup* group : made)
            groups.append(group);
    }

    int records[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    QList<TTestGroup*> made;
    TGlobalSettingsDelegate* delegate;
};

// The sum is 0x01 + 0x20 = 0x21, the number that setStateFlags expects for a title row and for
// read-only rows.
constexpr Qt::ItemFlags kTitle = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
// Adds 0x02 for editing and 0x10 for checking to the title's flags, which gives 0x33.
constexpr Qt::ItemFlags kEditable =
    Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

// QIcon has no equality operator, so icons are compared by the pixels they render at one fixed
// size.
QImage IconImage(const QVariant& decoration)
{
    return decoration.value<QIcon>().pixmap(16, 16).toImage();
}

} // namespace

// QtTest runs the private slots as tests in the order they are declared. A slot ending in _data
// supplies the rows for the slot of the same name without that ending, while initTestCase and init
// are hooks and not tests.
class TstTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void emptyTreeHasHeaderAndDoesNothing();
    void showErrorMarksEveryGroup();
    void resetStateClearsMarksAndShowsRecord();
    void refreshVisitsGroupsInOrder();
    void disabledRowCannotBeEditedInView();
    void editableRowIsEditedInView();

    void setStateFlags_data();
    void setStateFlags();
    void titleRowIsBold();
    void resetBackgroundTouchesDirectRowsOnly();
    void setBoldRecursive();
    void groupIsHiddenChildOfTree();

    void isOwnIndex();
    void isOwnIndexOfForeignModel();

    void createEditorOnlyInValueColumn();
    void nestedGroupsFirstEditorWins_data();
    void nestedGroupsFirstEditorWins();
    void editorDataRouting();
    void editorDataFallsBackToBase();
    void modelDataRouting();
    void addItemsGroupIgnoresNullAndDuplicates();

    void displayText_data();
    void displayText();

    void durationItem_data();
    void durationItem();
    void durationItemOtherRoles();
};

void TstTree::initTestCase()
{
    InitResources();
}

// Runs before every data row too, not just before every test function. Without the locale reset,
// the German default set by displayText would carry over into whatever runs next.
void TstTree::init()
{
    g_calls.clear();
    QLocale::setDefault(QLocale::c());
}

// With no groups the three calls have nothing to visit; they must neither add rows nor crash, and
// the header must be complete without any group's help.
void TstTree::emptyTreeHasHeaderAndDoesNothing()
{
    TTestTree tree(0);
    tree.Refresh();
    tree.ShowError(QStringLiteral("Ошибка связи"));
    tree.ResetState();
    QCOMPARE(tree.topLevelItemCount(), 0);
    QCOMPARE(tree.columnCount(), 2);
    QCOMPARE(tree.headerItem()->text(0), QStringLiteral("Параметр"));
    QCOMPARE(tree.headerItem()->text(1), QStringLiteral("Значение"));
    QCOMPARE(tree.columnWidth(0), 400);
    QCOMPARE(tree.columnWidth(1), 200);
    // Tab from a neighbour never lands in the tree.
    QCOMPARE(tree.focusPolicy(), Qt::ClickFocus);
    QCOMPARE(tree.Widget(), static_cast<QWidget*>(&tree));
    QVERIFY(g_calls.isEmpty());
}

void TstTree::showErrorMarksEveryGroup()
{
    TTestTree tree(3);
    // Makes the rows editable first, so that the missing flags checked below must come from
    // ShowError.
    tree.Refresh();
    const QImage offline = QIcon(QStringLiteral(":/qrc/icons/offline.png")).pixmap(16, 16).toImage();
    // Guards the comparison below: if the icon could not be loaded, two null images would compare
    // equal and the test would pass without an icon.
    QVERIFY(!offline.isNull());

    tree.ShowError(QStringLiteral("Ошибка связи"));
    for (TTestGroup* group : tree.made) {
        QTreeWidgetItem* node = group->Node();
        QCOMPARE(node->flags(), kTitle);
        QCOMPARE(node->text(1), QStringLiteral("Ошибка связи"));
        QCOMPARE(IconImage(node->data(1, Qt::DecorationRole)), offline);
        // The title stays enabled so that the message remains readable as normal text, while each
        // value row loses all its flags and with them the possibility of editing.
        for (QTreeWidgetItem* row : group->rows)
            QCOMPARE(row->flags(), Qt::ItemFlags(Qt::NoItemFlags));
    }
}

void TstTree::resetStateClearsMarksAndShowsRecord()
{
    TTestTree tree(3);
    tree.Refresh();
    tree.ShowError(QStringLiteral("Ошибка связи"));
    // Changed while the error is shown: the row still holds the 6 from Refresh, so finding 42
    // later proves that ResetState reads the record again instead of only restoring flags.
    tree.records[1][2] = 42;
    // Drops the three updates logged by Refresh, leaving only those that ResetState causes.
    g_calls.clear();

    tree.ResetState();
    QCOMPARE(g_calls, QStringList({"G0:update", "G1:update", "G2:update"}));
    for (TTestGroup* group : tree.made) {
        QTreeWidgetItem* node = group->Node();
        QCOMPARE(node->flags(), kTitle);
        QCOMPARE(node->text(1), QString());
        QVERIFY(node->data(1, Qt::DecorationRole).value<QIcon>().isNull());
        for (QTreeWidgetItem* row : group->rows)
            QCOMPARE(row->flags(), kEditable);
    }
    QCOMPARE(tree.made[1]->rows[2]->text(1), QStringLiteral("42"));
}

void TstTree::refreshVisitsGroupsInOrder()
{
    TTestTree tree(3);
    tree.records[2][0] = -5;
    tree.Refresh();
    QCOMPARE(g_calls, QStringList({"G0:update", "G1:update", "G2:update"}));
    QCOMPARE(tree.made[2]->rows[0]->text(1), QStringLiteral("-5"));
    QCOMPARE(tree.made[0]->rows[1]->text(1), QStringLiteral("2"));
    QVERIFY(tree.made[0]->Node()->isExpanded());
}

// The view itself refuses to edit a row without the editable and enabled flags, so no editor may
// open although the group would offer one for row 1. indexWidget would also return an open
// delegate editor, which makes the second check the stronger one.
void TstTree::disabledRowCannotBeEditedInView()
{
    TTestTree tree(2);
    tree.Refresh();
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.ShowError(QStringLiteral("Ошибка связи"));
    QTreeWidgetItem* row = tree.made[1]->rows[1];
    tree.editItem(row, 1);
    QVERIFY(tree.itemWidget(row, 1) == nullptr);
    QVERIFY(!tree.indexWidget(tree.indexFromItem(row, 1)));
}

// Follows a whole edit through the view: the delegate gets its editor from G1, G1 fills it with
// "G1:5" from records[1][1], and the commit brings the new text back to model and record.
void TstTree::editableRowIsEditedInView()
{
    TTestTree tree(2);
    tree.Refresh();
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QTreeWidgetItem* row = tree.made[1]->rows[1];
    tree.editItem(row, 1);
    auto* editor = qobject_cast<QLineEdit*>(tree.indexWidget(tree.indexFromItem(row, 1)));
    QVERIFY(editor);
    QCOMPARE(editor->objectName(), QStringLiteral("G1"));
    QCOMPARE(editor->text(), QStringLiteral("G1:5"));
    editor->setText(QStringLiteral("77"));
    // The view listens to this signal of its delegate and answers by calling setModelData, so the
    // edit is stored without simulating keys or a focus change.
    emit tree.delegate->commitData(editor);
    QCOMPARE(tree.records[1][1], 77);
    QCOMPARE(row->text(1), QStringLiteral("77"));
}

// Expected flags of the direct rows. Disabled wins over editable, so both disabled cases give 0;
// an enabled row gets 0x21, and being editable adds 0x12 for a total of 0x33.
void TstTree::setStateFlags_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("childFlags");
    QTest::newRow("disabled") << false << false << 0x00;
    QTest::newRow("disabled even if editable") << false << true << 0x00;
    QTest::newRow("read-only") << true << false << 0x21;
    QTest::newRow("editable") << true << true << 0x33;
}

void TstTree::setStateFlags()
{
    QFETCH(bool, enabled);
    QFETCH(bool, editable);
    QFETCH(int, childFlags);
    QTreeWidget tree;
    int record[3] = {};
    TTestGroup group(QStringLiteral("A"), record, &tree);
    // Starts from no flags at all, so the 0x21 checked below must have been set by SetState, also
    // in the two disabled cases.
    group.Node()->setFlags(Qt::NoItemFlags);
    // A flag that none of the expected sets contains: if it is still there alone afterwards,
    // SetState has not touched rows below the direct ones.
    group.grandchild->setFlags(Qt::ItemIsDragEnabled);
    QIcon icon(QStringLiteral(":/qrc/icons/online.png"));

    group.SetState(enabled, editable, icon, QStringLiteral("state text"));
    QCOMPARE(int(group.Node()->flags()), 0x21);
    QCOMPARE(group.Node()->text(1), QStringLiteral("state text"));
    QCOMPARE(IconImage(group.Node()->data(1, Qt::DecorationRole)), icon.pixmap(16, 16).toImage());
    for (QTreeWidgetItem* row : group.rows)
        QCOMPARE(int(row->flags()), childFlags);
    QCOMPARE(group.grandchild->flags(), Qt::ItemFlags(Qt::ItemIsDragEnabled));
}

// Only the weight of the title's font may change; the family is still the tree's, and the value
// rows keep the default weight.
void TstTree::titleRowIsBold()
{
    QTreeWidget tree;
    const QString family = tree.font().family();
    int record[3] = {};
    TTestGroup group(QStringLiteral("A"), record, &tree);
    const QFont font = group.Node()->font(0);
    QCOMPARE(font.weight(), QFont::Weight(700));
    QCOMPARE(font.family(), family);
    QCOMPARE(group.rows[0]->font(0).weight(), QFont().weight());
}

// Paints title, direct rows and grandchild red in both columns, so that whatever is still red
// afterwards was not reached by the reset.
void TstTree::resetBackgroundTouchesDirectRowsOnly()
{
    QTreeWidget tree;
    int record[3] = {};
    TTestGroup group(QStringLiteral("A"), record, &tree);
    const QBrush red(Qt::red);
    QList<QTreeWidgetItem*> items = group.rows;
    items << group.Node() << group.grandchild;
    for (QTreeWidgetItem* item : items) {
        item->setBackground(0, red);
        item->setBackground(1, red);
    }
    group.ResetBackground();
    // A solid brush with a fully transparent colour. It is not equal to a default QBrush, which
    // has no pattern, so just removing the background would fail this comparison.
    const QBrush clear{QColor(QStringLiteral("transparent"))};
    QList<QTreeWidgetItem*> direct = group.rows;
    direct << group.Node();
    for (QTreeWidgetItem* item : direct) {
        QCOMPARE(item->background(0), clear);
        QCOMPARE(item->background(1), clear);
    }
    QCOMPARE(group.grandchild->background(0), red);
    QCOMPARE(group.grandchild->background(1), red);
}

// Despite the name, column 0 becomes italic at its normal weight and only column 1 becomes bold,
// at every depth including the item passed in. A null item must be accepted and ignored.
void TstTree::setBoldRecursive()
{
    QTreeWidgetItem top({QStringLiteral("a"), QStringLiteral("b")});
    auto* child = new QTreeWidgetItem(&top, {QStringLiteral("c"), QStringLiteral("d")});
    auto* deep = new QTreeWidgetItem(child, {QStringLiteral("e"), QStringLiteral("f")});
    TSettingsItemsGroup::SetBoldRecursive(nullptr);
    TSettingsItemsGroup::SetBoldRecursive(&top);
    for (QTreeWidgetItem* item : {&top, child, deep}) {
        QCOMPARE(item->font(0).style(), QFont::StyleItalic);
        QCOMPARE(item->font(0).weight(), QFont().weight());
        QCOMPARE(item->font(1).weight(), QFont::Weight(700));
        QCOMPARE(item->font(1).style(), QFont::StyleNormal);
    }
}

void TstTree::groupIsHiddenChildOfTree()
{
    // Created on the heap so that the test can delete it and then see through the QPointer that
    // the group went with it.
    auto* tree = new TTestTree(2);
    tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(tree));
    QPointer<TTestGroup> group = tree->made[0];
    QCOMPARE(group->parent(), static_cast<QObject*>(tree));
    // The group draws nothing and must not cover the header's corner.
    QVERIFY(!group->isVisible());
    delete tree;
    QVERIFY(group.isNull());
}

// A group owns every row below its title at any depth, including the rows of a group nested inside
// it, but not its own title row. An index may thus belong to two groups at once, which is why the
// order of asking matters to the delegate.
void TstTree::isOwnIndex()
{
    TTestTree tree(2);
    int inner[3] = {};
    auto* nested = new TTestGroup(QStringLiteral("N"), inner, &tree, tree.made[0]->rows[2]);
    TTestGroup* a = tree.made[0];
    TTestGroup* b = tree.made[1];
    auto idx = [&](QTreeWidgetItem* item, int column) { return tree.indexFromItem(item, column); };

    QVERIFY(a->IsOwnIndex(idx(a->rows[0], 1)));
    QVERIFY(a->IsOwnIndex(idx(a->rows[2], 0)));
    QVERIFY(a->IsOwnIndex(idx(a->grandchild, 1)));
    QVERIFY(a->IsOwnIndex(idx(nested->rows[1], 1)));
    QVERIFY(!a->IsOwnIndex(idx(a->Node(), 1)));
    QVERIFY(!a->IsOwnIndex(idx(b->rows[0], 1)));
    QVERIFY(b->IsOwnIndex(idx(b->rows[0], 1)));
    QVERIFY(nested->IsOwnIndex(idx(nested->rows[1], 1)));
    QVERIFY(!nested->IsOwnIndex(idx(a->rows[0], 1)));
    QVERIFY(!nested->IsOwnIndex(idx(nested->Node(), 1)));
    QVERIFY(!a->IsOwnIndex(QModelIndex()));
}

void TstTree::isOwnIndexOfForeignModel()
{
    QTreeWidget tree;
    int record[3] = {};
    TTestGroup group(QStringLiteral("A"), record, &tree);
    QStandardItemModel foreign;
    foreign.appendRow(new QStandardItem(QStringLiteral("x")));
    QVERIFY(!group.IsOwnIndex(foreign.index(0, 0)));
    // Has the tree as its QObject parent, so a group that judged a model only by its parent would
    // wrongly take this index as its own.
    QStandardItemModel parented(&tree);
    parented.appendRow(new QStandardItem(QStringLiteral("x")));
    QVERIFY(!group.IsOwnIndex(parented.index(0, 0)));
}

void TstTree::createEditorOnlyInValueColumn()
{
    TTestTree tree(2);
    QWidget parent;
    QStyleOptionViewItem option;
    QModelIndex label = tree.indexFromItem(tree.made[1]->rows[0], 0);
    QCOMPARE(tree.delegate->createEditor(&parent, option, label), static_cast<QWidget*>(nullptr));
    // The empty log shows that the delegate turns column 0 away before asking any group, not that
    // the groups declined.
    QVERIFY(g_calls.isEmpty());

    // A title row is no group's own index, so it gets no editor either.
    QModelIndex title = tree.indexFromItem(tree.made[1]->Node(), 1);
    QCOMPARE(tree.delegate->createEditor(&parent, option, title), static_cast<QWidget*>(nullptr));
    QVERIFY(g_calls.isEmpty());

    QModelIndex value = tree.indexFromItem(tree.made[1]->rows[0], 1);
    QWidget* editor = tree.delegate->createEditor(&parent, option, value);
    QVERIFY(editor);
    QCOMPARE(editor->objectName(), QStringLiteral("G1"));
    QCOMPARE(g_calls, QStringList({"G1:create"}));

    // A value row whose group offers no editor stays uneditable: no
    // fallback to a default line edit.
    tree.made[1]->editorRows.clear();
    QCOMPARE(tree.delegate->createEditor(&parent, option, value), static_cast<QWidget*>(nullptr));
}

// The nested group's row belongs to both groups. G0 was registered first, so it is asked first; N
// is asked only when G0 returns no editor, and the log shows whether it was.
void TstTree::nestedGroupsFirstEditorWins_data()
{
    QTest::addColumn<bool>("outerGivesEditor");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("outer serves") << true << "G0" << QStringList{"G0:create"};
    QTest::newRow("outer declines") << false << "N" << QStringList{"G0:create", "N:create"};
}

void TstTree::nestedGroupsFirstEditorWins()
{
    QFETCH(bool, outerGivesEditor);
    QFETCH(QString, server);
    QFETCH(QStringList, calls);
    TTestTree tree(1);
    int inner[3] = {};
    auto* nested = new TTestGroup(QStringLiteral("N"), inner, &tree, tree.made[0]->rows[1]);
    // Must come after the tree's constructor has registered G0, since the expected order of calls
    // is the order of registration.
    tree.delegate->AddItemsGroup(nested);
    if (!outerGivesEditor)
        tree.made[0]->editorRows.clear();
    QWidget parent;
    QWidget* editor =
        tree.delegate->createEditor(&parent, QStyleOptionViewItem(), tree.indexFromItem(nested->rows[0], 1));
    QVERIFY(editor);
    QCOMPARE(editor->objectName(), server);
    QCOMPARE(g_calls, calls);
}

void TstTree::editorDataRouting()
{
    TTestTree tree(1);
    int inner[3] = {};
    auto* nested = new TTestGroup(QStringLiteral("N"), inner, &tree, tree.made[0]->rows[1]);
    tree.delegate->AddItemsGroup(nested);
    // Set by hand because nothing calls UpdateView here, so the row would otherwise be empty.
    nested->rows[0]->setText(1, QStringLiteral("v"));
    tree.made[0]->dataRows.clear();
    QLineEdit editor;
    tree.delegate->setEditorData(&editor, tree.indexFromItem(nested->rows[0], 1));
    QCOMPARE(editor.text(), QStringLiteral("N:v"));
    QCOMPARE(g_calls, QStringList({"G0:editorData", "N:editorData"}));

    // The edited index is row 0 under the nested title, so G0 takes it for its own row 0 and
    // handles it; N must then not be asked at all.
    tree.made[0]->dataRows = {0};
    g_calls.clear();
    tree.delegate->setEditorData(&editor, tree.indexFromItem(nested->rows[0], 1));
    QCOMPARE(editor.text(), QStringLiteral("G0:v"));
    QCOMPARE(g_calls, QStringList({"G0:editorData"}));
}

void TstTree::editorDataFallsBackToBase()
{
    TTestTree tree(1);
    tree.made[0]->rows[1]->setText(0, QStringLiteral("label"));
    tree.made[0]->rows[1]->setText(1, QStringLiteral("value"));
    // Makes the only group decline, so that the value in column 1 has to arrive through the base
    // delegate. That one writes the plain text without the group's prefix.
    tree.made[0]->dataRows.clear();
    QLineEdit editor;
    // Column 0 is never offered to a group.
    tree.delegate->setEditorData(&editor, tree.indexFromItem(tree.made[0]->rows[1], 0));
    QCOMPARE(editor.text(), QStringLiteral("label"));
    QVERIFY(g_calls.isEmpty());
    tree.delegate->setEditorData(&editor, tree.indexFromItem(tree.made[0]->rows[1], 1));
    QCOMPARE(editor.text(), QStringLiteral("value"));
    QCOMPARE(g_calls, QStringList({"G0:editorData"}));
}

// G0 never shows up in the log, because the index lies under G1's title and only groups that own
// an index are asked.
void TstTree::modelDataRouting()
{
    TTestTree tree(2);
    QLineEdit editor(QStringLiteral("31"));
    QModelIndex index = tree.indexFromItem(tree.made[1]->rows[2], 1);
    tree.delegate->setModelData(&editor, tree.model(), index);
    QCOMPARE(tree.records[1][2], 31);
    QCOMPARE(tree.made[1]->rows[2]->text(1), QStringLiteral("31"));
    QCOMPARE(g_calls, QStringList({"G1:modelData"}));

    // No group handles it: the base stores the text in the model only.
    g_calls.clear();
    tree.made[1]->dataRows.clear();
    editor.setText(QStringLiteral("99"));
    tree.delegate->setModelData(&editor, tree.model(), index);
    QCOMPARE(tree.records[1][2], 31);
    QCOMPARE(tree.made[1]->rows[2]->text(1), QStringLiteral("99"));
    QCOMPARE(g_calls, QStringList({"G1:modelData"}));
}

// G0 is already registered by the tree's constructor, so adding it again must change nothing.
void TstTree::addItemsGroupIgnoresNullAndDuplicates()
{
    TTestTree tree(1);
    tree.delegate->AddItemsGroup(nullptr);
    tree.delegate->AddItemsGroup(tree.made[0]);
    // A group that declines lets the delegate go on through its whole list. A second entry for G0
    // would therefore log a second call, and a null entry would be reached as well.
    tree.made[0]->dataRows.clear();
    QLineEdit editor;
    tree.delegate->setEditorData(&editor, tree.indexFromItem(tree.made[0]->rows[0], 1));
    QCOMPARE(g_calls, QStringList({"G0:editorData"}));
}

void TstTree::displayText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("float rounds to one decimal") << QVariant(21.27f) << "21,3";
    QTest::newRow("double") << QVariant(-0.04) << "-0,0";
    QTest::newRow("double whole") << QVariant(12.0) << "12,0";
    QTest::newRow("int untouched") << QVariant(5) << "5";
    QTest::newRow("string untouched") << QVariant(QStringLiteral("1.25")) << "1.25";
}

void TstTree::displayText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    // The default locale decides, not the one the view passes in.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TGlobalSettingsDelegate delegate(nullptr);
    QCOMPARE(delegate.displayText(value, QLocale::c()), text);
}

// Zero has its own text, meaning "do not check", only when the variant holds an int. An unsigned
// zero is shown as a plain number of minutes, so the type decides as well as the value.
void TstTree::durationItem_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("text");
    QTest::newRow("int 0") << QVariant(0) << int(Qt::DisplayRole) << QStringLiteral("Не проверять");
    QTest::newRow("int 0 edit role") << QVariant(0) << int(Qt::EditRole) << QStringLiteral("Не проверять");
    QTest::newRow("int 15") << QVariant(15) << int(Qt::EditRole) << QStringLiteral("15 мин.");
    QTest::newRow("int 1440") << QVariant(1440) << int(Qt::DisplayRole) << QStringLiteral("1440 мин.");
    QTest::newRow("uint 0 is a number") << QVariant(0u) << int(Qt::EditRole) << QStringLiteral("0 мин.");
}

// Whichever of the two roles stores the value, the display role returns the formatted text while
// the edit and user roles return the raw variant. An editor thus gets 15 and not "15 мин.".
void TstTree::durationItem()
{
    QFETCH(QVariant, value);
    QFETCH(int, role);
    QFETCH(QString, text);
    QTreeWidget tree;
    auto* item = new TDurationSettingItem(&tree, QStringList{QStringLiteral("Длительность"), QString()});
    item->setData(1, role, value);
    QCOMPARE(item->text(1), text);
    QCOMPARE(item->data(1, Qt::DisplayRole).toString(), text);
    QCOMPARE(item->data(1, Qt::EditRole), value);
    QCOMPARE(item->data(1, Qt::UserRole), value);
    QCOMPARE(item->text(0), QStringLiteral("Длительность"));
}

// Roles other than those of the value are stored as usual and leave it alone: after the tooltip is
// set, 30 is still there both as number and as text. The item needs no tree for this.
void TstTree::durationItemOtherRoles()
{
    TDurationSettingItem item(QStringList{QStringLiteral("a"), QString()});
    item.setData(1, Qt::EditRole, 30);
    item.setData(1, Qt::ToolTipRole, QStringLiteral("tip"));
    QCOMPARE(item.data(1, Qt::ToolTipRole).toString(), QStringLiteral("tip"));
    QCOMPARE(item.text(1), QStringLiteral("30 мин."));
    QCOMPARE(item.data(1, Qt::EditRole), QVariant(30));
}

// Generates a main with a QApplication, which the widgets need. The moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstTree)
#include "tst_tree.moc"

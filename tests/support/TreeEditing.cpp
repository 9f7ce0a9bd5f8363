/*
 * Helpers that drive a settings tree through the widget layer, with real key events and a running
 * event loop. A tree is first refreshed and shown by ShowTree, then an editor opened on a row is
 * typed into and closed with Return. The checks use QVERIFY, which on failure leaves only the
 * helper itself, so the calling test runs on.
 */
#include "TreeEditing.h"

#include "settings/TSettingsItemsGroup.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

QByteArray TextField(const QByteArray& cp1251, int width)
{
    // The cut comes first so that the padding count cannot go negative: 3 bytes in a field of 8
    // get 5 zeros, while 10 bytes become 8 and end without a zero.
    QByteArray field = cp1251.left(width);
    field.append(QByteArray(width - field.size(), '\0'));
    return field;
}

TTestTree::TTestTree(const QSize& size)
    : TSettingsTreewidget(nullptr)
    , delegate(new TGlobalSettingsDelegate(this))
{
    setItemDelegate(delegate);
    resize(size);
}

TMonitorTree::TMonitorTree()
    : TSettingsTreewidget(nullptr)
{
}

void ShowTree(TSettingsTreewidget& tree)
{
    tree.Refresh();
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
}

bool CommitWithReturn(QWidget* editor)
{
    // The guarded pointer becomes null when the editor is destroyed, which may need further turns
    // of the event loop.
    QPointer<QWidget> watched(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    return QTest::qWaitFor([&] { return watched.isNull(); }, 5000);
}

void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void VerifyForeignEditorRefused(QTreeWidget& tree, const QList<TSettingsItemsGroup*>& groups)
{
    QLabel stranger;
    for (int g = 0; g < groups.size(); ++g) {
        QTreeWidgetItem* node = tree.topLevelItem(g);
        for (int r = 0; r < node->childCount(); ++r) {
            const QModelIndex index = tree.indexFromItem(node->child(r), 1);
            QVERIFY(groups[g]->IsOwnIndex(index));
            QVERIFY2(!groups[g]->SetEditorData(&stranger, index), qPrintable(node->child(r)->text(0)));
            QVERIFY2(!groups[g]->SetModelData(&stranger, tree.model(), index), qPrintable(node->child(r)->text(0)));
        }
    }
}

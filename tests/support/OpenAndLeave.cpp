/*
 * Opens cell editors, leaves them by key or by focus change, and finds the cells worth trying.
 * OpenAndLeave tries the key first and falls back to moving the focus, then reports whether the
 * view has let go of the editor. EditableCells walks the model recursively through Collect.
 */
#include "OpenAndLeave.h"

#include "FocusedEditor.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QWidget>

const char* LeaveName(TLeave way)
{
    switch (way) {
    case TLeave::FocusOut:
        return "focus out";
    case TLeave::Enter:
        return "enter";
    default:
        return "escape";
    }
}

QList<TLeave> AllLeaves()
{
    return {TLeave::FocusOut, TLeave::Enter, TLeave::Escape};
}

bool OpenAndLeave(QAbstractItemView* view, const QModelIndex& index, TLeave way, QWidget* elsewhere)
{
    QWidget* opened = OpenFocusedEditor(view, index);
    if (!opened)
        return false;
    // Becomes null if the view deletes the editor during the event processing below, so the later
    // comparisons never use a dangling pointer.
    QPointer<QWidget> editor(opened);
    switch (way) {
    // No key is sent here; the editor is still open at the check below, which moves the focus.
    case TLeave::FocusOut:
        break;
    case TLeave::Enter:
        // The key goes to the widget holding the focus, which may be a child of the editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        break;
    case TLeave::Escape:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    }
    QApplication::processEvents();
    if (editor && view->indexWidget(index) == editor) {
        elsewhere->setFocus();
        // Closing may need several event loop turns, so this waits up to 3 seconds for the view to
        // drop the editor.
        if (!QTest::qWaitFor([&] { return view->indexWidget(index) != editor; }, 3000))
            return false;
    }
    // The view deletes a closed editor later.
    QApplication::processEvents();
    return view->indexWidget(index) == nullptr || view->indexWidget(index) != editor;
}

namespace {

void Collect(QAbstractItemView* view, const QModelIndex& parent, int column, QList<QPersistentModelIndex>& cells)
{
    const QAbstractItemModel* model = view->model();
    auto* tree = qobject_cast<QTreeView*>(view);
    auto* table = qobject_cast<QTableView*>(view);
    for (int row = 0; row < model->rowCount(parent); ++row) {
        // Skipping a hidden row also skips everything beneath it, because the recursion comes
        // later in this loop.
        if (tree && tree->isRowHidden(row, parent))
            continue;
        if (table && table->isRowHidden(row))
            continue;
        for (int c = 0; c < model->columnCount(parent); ++c) {
            if (table && table->isColumnHidden(c))
                continue;
            const QModelIndex cell = model->index(row, c, parent);
            const Qt::ItemFlags flags = model->flags(cell);
            if ((column < 0 || c == column) && (flags & Qt::ItemIsEditable) && (flags & Qt::ItemIsEnabled))
                cells.append(cell);
        }
        // Children are looked up under column 0 only, and the column filter applies again at each
        // level.
        Collect(view, model->index(row, 0, parent), column, cells);
    }
}

} // namespace

QList<QPersistentModelIndex> EditableCells(QAbstractItemView* view, int column)
{
    QList<QPersistentModelIndex> cells;
    Collect(view, QModelIndex(), column, cells);
    return cells;
}

QString CellName(const QModelIndex& index)
{
    QString path;
    // Walks from the cell up to the root, prepending each row: row 2 under top-level row 0 gives
    // "/0/2".
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        path.prepend(QStringLiteral("/%1").arg(i.row()));
    return QStringLiteral("%1 col %2 \"%3\"")
        .arg(path)
        .arg(index.column())
        .arg(index.sibling(index.row(), 0).data().toString());
}

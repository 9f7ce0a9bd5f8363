#pragma once

// Editors left open in item views, for tests of what happens to them when
// their view goes away.

#include <QtCore/QList>
#include <QtCore/QModelIndex>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractItemDelegate>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>

// Opens the editor of a cell as a user would leave it open: its window
// active and the focus inside the editor, so that whatever takes the focus
// away makes the delegate commit. Null when any of that fails.
inline QWidget* OpenFocusedEditor(QAbstractItemView* view, const QModelIndex& index)
{
    QWidget* window = view->window();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    view->setCurrentIndex(index);
    view->edit(index);
    QWidget* editor = view->indexWidget(index);
    if (!editor)
        return nullptr;
    editor->setFocus();
    if (!QTest::qWaitFor([editor] { return editor->hasFocus() || editor->isAncestorOf(QApplication::focusWidget()); },
                         3000))
        return nullptr;
    return editor;
}

// Notes, for every commit of the editor at `index`, whether `owner` was
// still a whole object of class T when it came. A commit made once T's
// destructor has run writes through pointers into members already gone.
template <class T>
void WatchCommits(QAbstractItemView* view, const QModelIndex& index, QObject* owner, QList<bool>* whole)
{
    QObject::connect(view->itemDelegateForIndex(index), &QAbstractItemDelegate::commitData, view,
                     [owner, whole](QWidget*) { whole->append(qobject_cast<T*>(owner) != nullptr); });
}

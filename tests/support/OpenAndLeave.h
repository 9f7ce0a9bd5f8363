#pragma once

// Opening a cell's editor and leaving it the ways a user does, for the tests
// that a cell opened and left unchanged stores nothing.

#include <QtCore/QList>
#include <QtCore/QModelIndex>
#include <QtCore/QString>
#include <QtWidgets/QAbstractItemView>

class QWidget;

enum class TLeave { FocusOut, Enter, Escape };

Q_DECLARE_METATYPE(TLeave)

const char* LeaveName(TLeave way);

// Every way, for the _data functions.
QList<TLeave> AllLeaves();

// Opens the editor of `index` with the focus in it and leaves it `way`:
// FocusOut gives the focus to `elsewhere` (a widget of the view's window),
// Enter and Escape are keys typed into the editor. Whatever the way, the
// editor is gone at the end (an editor that keeps Enter for itself is then
// left by the focus). False when no editor opened or it did not go.
bool OpenAndLeave(QAbstractItemView* view, const QModelIndex& index, TLeave way, QWidget* elsewhere);

// The cells of column `column` (every column when -1) that the user can
// open: shown, enabled and editable, in every level of the model.
QList<QPersistentModelIndex> EditableCells(QAbstractItemView* view, int column);

// A readable name of a cell for failure messages: its row path and the
// text of the first column.
QString CellName(const QModelIndex& index);

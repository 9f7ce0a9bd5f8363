#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QModelIndex;
class QWidget;
class TSpinBox;

// Editors of the item groups in this folder, loaded from and read into the
// value their row shows (Qt::EditRole). Each returns false (or null) when
// the editor is not of the class the row makes, so the group refuses it.

// A TSpinBox editor opens at the row's value.
bool LoadSpinBoxEditor(QWidget* editor, const QModelIndex& index);

// The row shows the value of a TSpinBox editor; returns the editor for the
// caller to store the same value in its record.
TSpinBox* StoreSpinBoxEditor(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index);

// Choice rows: a stored code shown as one item of a list. A code that no
// item carries is shown as what it is, never as one of the choices, and
// stays stored until the user picks an item.

// Position of `code` in `codes`, or -1.
int ItemOfCode(const QList<qint64>& codes, qint64 code);

// What a choice row shows for a stored value (`stored`, as text) that no
// item carries.
QString UnknownChoiceText(const QString& stored);

// The item's text, or UnknownChoiceText of `code` when `item` is outside
// the list.
QString ChoiceText(const QStringList& items, int item, qint64 code);

// A QComboBox editor opens on `item`, chosen by the stored code; when
// `item` is outside its list, on an added item reading `unknownText` that
// cannot be chosen.
bool LoadChoiceEditor(QWidget* editor, int item, const QString& unknownText);

// The item the user has on a choice editor, or -1 while it shows no item
// of its list (nothing, or the unknown stored value).
int ChosenItem(const QWidget* editor);

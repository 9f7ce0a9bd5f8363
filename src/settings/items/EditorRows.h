#pragma once

class QAbstractItemModel;
class QModelIndex;
class QWidget;
class TSpinBox;

// Editors of the item groups in this folder, loaded from and read into the
// value their row shows (Qt::EditRole). Each returns false (or null) when
// the editor is not of the class the row makes, so the group refuses it.

// A TSpinBox editor opens at the row's value.
bool LoadSpinBoxEditor(QWidget* editor, const QModelIndex& index);

// A QComboBox editor opens on the item showing the row's text.
bool LoadComboBoxEditor(QWidget* editor, const QModelIndex& index);

// The row shows the value of a TSpinBox editor; returns the editor for the
// caller to store the same value in its record.
TSpinBox* StoreSpinBoxEditor(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index);

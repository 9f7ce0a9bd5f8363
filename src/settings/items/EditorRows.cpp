#include "settings/items/EditorRows.h"

#include "settings/editors/TSpinBox.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QModelIndex>

bool LoadSpinBoxEditor(QWidget* editor, const QModelIndex& index)
{
    auto* spin = qobject_cast<TSpinBox*>(editor);
    if (!spin)
        return false;
    spin->setValue(index.data(Qt::EditRole).toInt());
    return true;
}

bool LoadComboBoxEditor(QWidget* editor, const QModelIndex& index)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return false;
    combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
    return true;
}

TSpinBox* StoreSpinBoxEditor(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index)
{
    auto* spin = qobject_cast<TSpinBox*>(editor);
    if (spin)
        model->setData(index, spin->value(), Qt::EditRole);
    return spin;
}

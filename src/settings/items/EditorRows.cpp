/*
 * Carries values between rows and their editors. Numbers pass straight through the edit role;
 * choices pass as list positions, which ItemOfCode finds from the stored code. A code without a
 * position gets an extra marked item in LoadChoiceEditor, and ChosenItem recognises that mark and
 * answers -1, so the caller can leave the stored code alone.
 */
#include "settings/items/EditorRows.h"

#include "settings/editors/TSpinBox.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QModelIndex>
#include <QStandardItemModel>

namespace {

// Marks the added item of a choice editor that shows an unknown stored value.
constexpr int UnknownItemRole = Qt::UserRole + 1;

} // namespace

bool LoadSpinBoxEditor(QWidget* editor, const QModelIndex& index)
{
    auto* spin = qobject_cast<TSpinBox*>(editor);
    if (!spin)
        return false;
    spin->setValue(index.data(Qt::EditRole).toInt());
    return true;
}

TSpinBox* StoreSpinBoxEditor(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index)
{
    auto* spin = qobject_cast<TSpinBox*>(editor);
    if (spin)
        model->setData(index, spin->value(), Qt::EditRole);
    return spin;
}

int ItemOfCode(const QList<qint64>& codes, qint64 code)
{
    return int(codes.indexOf(code));
}

QString UnknownChoiceText(const QString& stored)
{
    return QCoreApplication::translate("EditorRows", "Неизвестно (%1)").arg(stored);
}

QString ChoiceText(const QStringList& items, int item, qint64 code)
{
    if (item >= 0 && item < items.size())
        return items.at(item);
    return UnknownChoiceText(QString::number(code));
}

bool LoadChoiceEditor(QWidget* editor, int item, const QString& unknownText)
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return false;
    // Loaded again while open (the model changed): the old unknown item goes.
    const int previous = combo->findData(true, UnknownItemRole);
    // This comes before the range test below: with two choices and a leftover third item, position
    // 2 would otherwise pass as a choice.
    if (previous >= 0)
        combo->removeItem(previous);
    if (item >= 0 && item < combo->count()) {
        combo->setCurrentIndex(item);
        return true;
    }
    combo->addItem(unknownText);
    const int added = combo->count() - 1;
    combo->setItemData(added, true, UnknownItemRole);
    // Disabled, the item cannot be picked from the list, yet setCurrentIndex can still show it.
    if (auto* items = qobject_cast<QStandardItemModel*>(combo->model()))
        items->item(added)->setEnabled(false);
    combo->setCurrentIndex(added);
    return true;
}

int ChosenItem(const QWidget* editor)
{
    const auto* combo = qobject_cast<const QComboBox*>(editor);
    // The mark is read from the current item, as its position alone looks like any other.
    if (!combo || combo->currentIndex() < 0 || combo->currentData(UnknownItemRole).toBool())
        return -1;
    return combo->currentIndex();
}

/*
 * Gives a group of tree rows its shared behaviour: deciding whether an index belongs to it,
 * switching its rows between states, and styling them. Everything works on the title item `node`,
 * and the instance methods do nothing or answer false when it is null. TGlobalSettingsDelegate
 * asks IsOwnIndex first and calls the editor hooks only for rows the group owns.
 */
#include "settings/TSettingsItemsGroup.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

TSettingsItemsGroup::TSettingsItemsGroup(QTreeWidgetItem* node, QTreeWidget* tree)
    : QWidget(tree)
    , node(node)
{
    // A visible child widget would sit over the tree's corner and take its
    // clicks; the group only needs Qt ownership.
    hide();
    if (node) {
        // Built from the family name alone, so the item's other font settings, such as size, are
        // not carried over.
        QFont font(node->font(0).family());
        font.setWeight(QFont::Weight(700));
        node->setFont(0, font);
    }
}

bool TSettingsItemsGroup::IsOwnIndex(const QModelIndex& index) const
{
    if (!node || !index.isValid() || !index.model())
        return false;
    const auto* tree = qobject_cast<const QTreeWidget*>(index.model()->parent());
    // An index of any other model would be read as a tree item.
    if (!tree || tree->model() != index.model())
        return false;
    const QTreeWidgetItem* item = tree->itemFromIndex(index);
    if (!item)
        return false;
    // The walk starts at the parent, so the title row itself is not owned, while rows at any depth
    // below it are.
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) {
        if (p == node)
            return true;
    }
    return false;
}

// The base hooks decline: the delegate then tries its next group and, for loading or storing data,
// ends at its standard handling.
QWidget* TSettingsItemsGroup::CreateEditor(QWidget*, const QModelIndex&) const
{
    return nullptr;
}

bool TSettingsItemsGroup::SetEditorData(QWidget*, const QModelIndex&) const
{
    return false;
}

bool TSettingsItemsGroup::SetModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const
{
    return false;
}

void TSettingsItemsGroup::SetState(bool enabled, bool editable, const QIcon& icon, const QString& text)
{
    if (!node)
        return;
    node->setFlags(TitleFlags);
    node->setData(1, Qt::DecorationRole, icon);
    node->setData(1, Qt::DisplayRole, text);
    // `enabled` outranks `editable`: false with true still leaves the rows without flags.
    Qt::ItemFlags childFlags = Qt::NoItemFlags;
    if (enabled)
        childFlags = editable ? EditableFlags : ReadOnlyFlags;
    // Reaches direct children only; rows nested deeper keep their own flags.
    for (int i = 0; i < node->childCount(); ++i)
        node->child(i)->setFlags(childFlags);
}

void TSettingsItemsGroup::ResetBackground() const
{
    if (!node)
        return;
    const QBrush clear{QColor(QStringLiteral("transparent"))};
    node->setBackground(0, clear);
    node->setBackground(1, clear);
    for (int i = 0; i < node->childCount(); ++i) {
        node->child(i)->setBackground(0, clear);
        node->child(i)->setBackground(1, clear);
    }
}

void TSettingsItemsGroup::SetBoldRecursive(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The label column turns italic; the heavy weight goes to the value column.
    QFont label = item->font(0);
    label.setStyle(QFont::StyleItalic);
    item->setFont(0, label);
    QFont value = item->font(1);
    value.setWeight(QFont::Weight(700));
    item->setFont(1, value);
    for (int i = 0; i < item->childCount(); ++i)
        SetBoldRecursive(item->child(i));
}

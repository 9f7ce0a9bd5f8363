/*
 * Builds the two-column rows of a group, label in column 0 and value in column 1, and styles them.
 */
#include "settings/items/GroupRows.h"

#include <QFont>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

QTreeWidgetItem* NewTopLevelTitleRow(QTreeWidget* tree, const QString& title)
{
    return new QTreeWidgetItem(tree, QStringList{title, QString()});
}

QTreeWidgetItem* NewValueRow(QTreeWidgetItem* node, const QString& label)
{
    return new QTreeWidgetItem(node, QStringList{label, QString()});
}

void StyleReadingRows(QTreeWidgetItem* node)
{
    // Rows added after this call keep the plain font, so it belongs after the last NewValueRow.
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* row = node->child(i);
        QFont label = row->font(0);
        label.setStyle(QFont::StyleItalic);
        row->setFont(0, label);
        QFont value = row->font(1);
        value.setWeight(QFont::Bold);
        row->setFont(1, value);
    }
}

#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// Rows of the item groups in this folder.

// A group's title row at the top of the tree: the title and an empty value.
QTreeWidgetItem* NewTopLevelTitleRow(QTreeWidget* tree, const QString& title);

// A value row under a group's title row: the label and an empty value.
QTreeWidgetItem* NewValueRow(QTreeWidgetItem* node, const QString& label);

// The look of a reading: label in italics, value in bold, for every child.
void StyleReadingRows(QTreeWidgetItem* node);

#pragma once

#include <QStyledItemDelegate>

class TDeviceslistTable;

// Editors of the RS-485 device list: spin boxes for the numbers, combo boxes
// for the choices, and the delete button of every row. Stores each edit in
// the record that the row shows.
class TDeviceslistTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // The table is the delegate's Qt parent too.
    explicit TDeviceslistTableDelegate(TDeviceslistTable* table);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TDeviceslistTable* table;
};

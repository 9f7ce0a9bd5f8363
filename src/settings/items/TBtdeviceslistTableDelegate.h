#pragma once

#include <QStyledItemDelegate>

class TBtdeviceslistTable;

// In-place editors of the Bluetooth device list: MAC address, model, link
// flag, zone, serial number, and each row's delete button.
class TBtdeviceslistTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    TBtdeviceslistTableDelegate(TBtdeviceslistTable* table, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TBtdeviceslistTable* table;
};

#pragma once

#include <QStringList>

#include "settings/TSettingsItemsGroup.h"

class QTreeWidget;
class QTreeWidgetItem;
struct TModbusRequestSpec;

// One request of a request specification: function, first register, data
// type and register count. Showing the request also corrects the record
// where function, type and count do not fit together (FitRequestSpec).
//
// Where the instrument holds the request otherwise than the group shows it
// (whoever took the block knows, see SetHeld), the title row says so and
// names what the instrument holds.
class TRequestItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    TRequestItem(TModbusRequestSpec* request, const QString& title, QTreeWidgetItem* parentItem, QTreeWidget* tree);

    void UpdateView() override;
    QWidget* CreateEditor(QWidget* parent, const QModelIndex& index) const override;
    bool SetEditorData(QWidget* editor, const QModelIndex& index) const override;
    bool SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    enum Row { FunctionRow = 0, AddressRow, DataTypeRow, CountRow, RowCount };

    static constexpr int MaxDataAddress = 65535;

    // Position of a stored code in the function list or the data-type
    // list; -1 for a code neither carries.
    static int FunctionPosition(int32_t function);
    static int DataTypePosition(int32_t dataType);

    // The request as the instrument holds it where that is not what the
    // group shows, or null. The record belongs to the caller and outlives
    // the group; the mark shows at once and with every UpdateView.
    void SetHeld(const TModbusRequestSpec* held);

private:
    void ShowHeld();

    QTreeWidgetItem* parentItem;
    TModbusRequestSpec* request;
    const TModbusRequestSpec* held = nullptr;
    QTreeWidgetItem* rows[RowCount];
    QStringList functions;
    QStringList dataTypes;
};

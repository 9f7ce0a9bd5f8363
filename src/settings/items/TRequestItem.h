#pragma once

#include <QStringList>

#include "settings/TSettingsItemsGroup.h"

class QTreeWidget;
class QTreeWidgetItem;
struct TModbusRequestSpec;

// One request of a request specification: function, first register, data
// type and register count. Showing the request also corrects the record
// where function, type and count do not fit together (see Fit).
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

    enum DataType : int32_t {
        NotExecuted = 0,
        Uint16 = 1,
        Int16 = 2,
        Int16D10 = 3,
        Int16D100 = 4,
        Uint32 = 5,
        Int32 = 6,
        Float32 = 7,
        Bit = 8,
        Time = 9,
        TimeIso = 10,
        DataTypeCount = 11
    };

    static constexpr uint32_t MaxRegisterCount = 10;
    static constexpr int MaxDataAddress = 65535;

    // Position of a stored code in the function list or the data-type
    // list; -1 for a code neither carries.
    static int FunctionPosition(int32_t function);
    static int DataTypePosition(int32_t dataType);

    // Makes function, data type and register count fit together, as the
    // group shows a request: function 2 reads bits, function 16 writes the
    // time in two registers, 32-bit types take whole register pairs, at
    // most ten registers.
    static void Fit(TModbusRequestSpec* request);

private:
    QTreeWidgetItem* parentItem;
    TModbusRequestSpec* request;
    QTreeWidgetItem* rows[RowCount];
    QStringList functions;
    QStringList dataTypes;
};

#pragma once

#include "settings/TSettingsWidgetProto.h"

#include <QStandardItemModel>
#include <QStringList>
#include <QTableView>

struct TBtDevice;
class TBtdeviceslistTableDelegate;

// The Bluetooth gateway's sensor list as a table: one row per used record
// of the 30, edited in place, each row with a delete button.
//
// Every row carries its record number in column 0 and is tied to that
// record wherever the rows are sorted to; a record is never addressed by
// the row's position.
class TBtdeviceslistTable : public TSettingsWidgetProto, public QTableView
{
public:
    enum Column {
        NumberColumn = 0,
        MacColumn,
        NameColumn,
        ConnectionColumn,
        ZoneColumn,
        SerialColumn,
        DeleteColumn,
        ColumnCount
    };
    static constexpr int RecordCount = 30;
    static constexpr int ModelCount = 19;

    // `devices` points at the 30 records of the working block; `deviceNames`
    // is the list of sensor model names, position 0 "unknown".
    TBtdeviceslistTable(TBtDevice* devices, bool zoneColumn, const QStringList* deviceNames, QWidget* parent);
    ~TBtdeviceslistTable() override;

    void Refresh() override;
    void ShowError(const QString& text) override;
    void ResetState() override;
    QWidget* Widget() override;

    // Reveals the first empty record and opens its address editor.
    void AddDevice();

    // The model code stored after a model name, by position in the name list.
    static int ModelCode(int position);

    // The text a record's name field holds for the model at `position`:
    // the name, and its code after a comma where the field has room.
    QString NameFieldText(int position) const;

    // Position in the name list of the model a record's name field holds,
    // or -1 when the field holds no model's text as stored (an unknown
    // model or a code that is not the model's).
    int ModelPosition(const TBtDevice& device) const;

    // The item of a choice column that a record's stored value selects, or
    // -1 for a value none of the column's items carries.
    int ChoiceItem(const TBtDevice& device, int column) const;

    // The record shown in `row` of the model, or -1.
    int RecordOfRow(int row) const;
    // The model row showing `record`, or -1.
    int RowOfRecord(int record) const;

    TBtDevice* Record(int record) const;
    const QStringList& DeviceNames() const;
    const QStringList& NoYes() const { return noYes; }

    // The question asked before a record is removed; true on Yes.
    static bool ConfirmDelete(int record, QWidget* parent);

    // The row button's road: asks, and on Yes clears the whole record.
    void DeleteRecord(int record, QWidget* boxParent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TBtDevice* devices;
    const QStringList* deviceNames;
    QStringList noYes;
    QStandardItemModel model;
    TBtdeviceslistTableDelegate* delegate;
};

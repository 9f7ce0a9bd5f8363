#pragma once

#include <QPersistentModelIndex>
#include <QStandardItemModel>
#include <QStringList>
#include <QTableView>

#include "settings/TSettingsWidgetProto.h"

class TDeviceslistTableDelegate;
struct TRsDevice;
struct TSpecification;

// The RS-485 gateway's list of polled slaves as a table: one row per used
// record, edited in place, with a delete button in every row. All 30 rows
// exist from the start; a row is hidden while its record holds no slave.
//
// Column 0 holds the record number of its row. Every operation finds its
// record through it, so editing and deleting stay on the right record
// whichever column the rows were last sorted by.
class TDeviceslistTable : public TSettingsWidgetProto, public QTableView
{
public:
    enum Column {
        NumberColumn = 0,
        SlaveIdColumn,
        SpecColumn,
        ModelColumn,
        TimeSyncColumn,
        ZoneColumn,
        DeleteColumn,
        ColumnCount
    };

    // `devices` is the first of the block's 30 records; the three request
    // specifications follow them directly.
    TDeviceslistTable(TRsDevice* devices, bool cloudFlag, const QStringList* deviceNames, QWidget* parent);
    ~TDeviceslistTable() override;

    void Refresh() override;
    void ShowError(const QString& text) override;
    void ResetState() override;
    QWidget* Widget() override;

    // Reveals the first empty record's row with its Slave Id editor open.
    void AddDevice();

    // The record shown in a model row, or null for a row that shows none.
    TRsDevice* RecordOfRow(int row) const;
    // The record number shown in a model row, or -1.
    int RecordNumberOfRow(int row) const;
    // The model row that shows a record, or -1.
    int RowOfRecord(int record) const;

    // The item of a choice column that a record's stored code selects, or
    // -1 for a code none of the column's items carries.
    int ChoiceItem(const TRsDevice& device, int column) const;

    // Asks whether a record may be deleted; true on Yes.
    static bool ConfirmDelete(QWidget* parent, int record);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TDeviceslistTableDelegate;

    // A row's delete button was clicked.
    void OnDeleteClicked(const QPersistentModelIndex& index, QWidget* boxParent);

    TRsDevice* devices;
    TSpecification* specs;
    bool cloudFlag;
    const QStringList* deviceNames;
    QStringList noYes;
    QStringList specNames;
    QStandardItemModel model;
    TDeviceslistTableDelegate* delegate;
};

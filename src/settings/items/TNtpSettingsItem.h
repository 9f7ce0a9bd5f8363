#pragma once

#include "settings/TSettingsItemsGroup.h"

#include <cstdint>

class QTreeWidget;
class QTreeWidgetItem;
struct TNtpSettings;

// How the instrument keeps its clock: time server, offset from UTC and
// synchronisation period.
class TNtpSettingsItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    TNtpSettingsItem(TNtpSettings* record, QTreeWidget* tree);

    void UpdateView() override;
    QWidget* CreateEditor(QWidget* parent, const QModelIndex& index) const override;
    bool SetEditorData(QWidget* editor, const QModelIndex& index) const override;
    bool SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    enum Row { ServerRow = 0, TimeZoneRow, SyncPeriodRow, RowCount };

    // The offset in minutes that signed hours and unsigned minutes stand
    // for, limited to the int range whatever the words hold.
    static int OffsetOf(int32_t utcHours, int32_t utcMinutes);

private:
    TNtpSettings* record;
    QTreeWidgetItem* rows[RowCount];
};

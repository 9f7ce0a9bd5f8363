#pragma once

#include <QCoreApplication>
#include <QTreeWidgetItem>

// A row holding a duration in minutes: the raw number is kept under
// Qt::UserRole (and read back through the edit role), the view shows
// "Не проверять" for an int 0 and "N мин." otherwise.
class TDurationSettingItem : public QTreeWidgetItem
{
    Q_DECLARE_TR_FUNCTIONS(TDurationSettingItem)

public:
    using QTreeWidgetItem::QTreeWidgetItem;

    void setData(int column, int role, const QVariant& value) override;
    QVariant data(int column, int role) const override;
};

/*
 * Splits one write into two stored roles: setData keeps the raw value and derives the label from
 * it, and data returns that raw value for editing, so the label never has to be parsed back.
 */
#include "settings/TDurationSettingItem.h"

void TDurationSettingItem::setData(int column, int role, const QVariant& value)
{
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    QTreeWidgetItem::setData(column, Qt::UserRole, value);
    // The type counts too: a double 0.0 gets the minutes text.
    const bool off = value.typeId() == QMetaType::Int && value.toInt() == 0;
    const QString text = off ? tr("Не проверять") : tr("%1 мин.").arg(value.toInt());
    QTreeWidgetItem::setData(column, Qt::DisplayRole, text);
}

QVariant TDurationSettingItem::data(int column, int role) const
{
    if (role == Qt::EditRole)
        return QTreeWidgetItem::data(column, Qt::UserRole);
    return QTreeWidgetItem::data(column, role);
}

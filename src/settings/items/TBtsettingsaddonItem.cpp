#include "settings/items/TBtsettingsaddonItem.h"

#include "settings/items/GroupRows.h"
#include "settings/editors/TSpinBox.h"
#include "settings/records/TBtDevicesList.h"

#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

TBtsettingsaddonItem::TBtsettingsaddonItem(uint32_t* silenceTimeout, QTreeWidget* tree)
    : TSettingsItemsGroup(NewTopLevelTitleRow(tree, tr("Дополнительные настройки ВТ")), tree), silenceTimeout(silenceTimeout)
{
    rows[SilenceTimeoutRow] = NewValueRow(node, tr("Таймаут молчания датчика, мин"));
}

TBtsettingsaddonItem::TBtsettingsaddonItem(TBtDevicesList* deviceList, QTreeWidget* tree)
    : TBtsettingsaddonItem(&deviceList->silenceTimeout, tree)
{
}

void TBtsettingsaddonItem::UpdateView()
{
    SetState(true, true, QIcon(QString()), QString());
    node->setExpanded(true);
    rows[SilenceTimeoutRow]->setData(1, Qt::DisplayRole, uint(*silenceTimeout));
}

QWidget* TBtsettingsaddonItem::CreateEditor(QWidget* parent, const QModelIndex& index) const
{
    if (index.row() != SilenceTimeoutRow)
        return nullptr;
    auto* spin = new TSpinBox(parent);
    spin->setRange(2, 10);
    return spin;
}

bool TBtsettingsaddonItem::SetEditorData(QWidget* editor, const QModelIndex& index) const
{
    ResetBackground();
    auto* spin = qobject_cast<TSpinBox*>(editor);
    if (!spin || index.row() != SilenceTimeoutRow)
        return false;
    spin->setValue(index.data(Qt::EditRole).toInt());
    return true;
}

bool TBtsettingsaddonItem::SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    ResetBackground();
    auto* spin = qobject_cast<TSpinBox*>(editor);
    if (!spin || index.row() != SilenceTimeoutRow)
        return false;
    const int value = spin->value();
    model->setData(index, value, Qt::EditRole);
    *silenceTimeout = uint32_t(value);
    return true;
}

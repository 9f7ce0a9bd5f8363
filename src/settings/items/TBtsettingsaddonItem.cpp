/*
 * Shows one timeout word as an editable row in the settings tree and writes edits straight back
 * through the pointer it was given. UpdateView copies the word into the row, while CreateEditor,
 * SetEditorData and SetModelData serve the row's spin box in that order. The item keeps no copy,
 * so the memory behind the pointer has to outlive it.
 */
#include "settings/items/TBtsettingsaddonItem.h"

#include "settings/items/EditorRows.h"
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
    // The limits bind only the editor. UpdateView shows the stored word as it is, even outside 2
    // to 10.
    spin->setRange(2, 10);
    return spin;
}

bool TBtsettingsaddonItem::SetEditorData(QWidget* editor, const QModelIndex& index) const
{
    ResetBackground();
    return index.row() == SilenceTimeoutRow && LoadSpinBoxEditor(editor, index);
}

bool TBtsettingsaddonItem::SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    ResetBackground();
    if (index.row() != SilenceTimeoutRow)
        return false;
    auto* spin = StoreSpinBoxEditor(editor, model, index);
    // Without a spin box the word keeps its value, and the caller learns from false that nothing
    // was handled.
    if (!spin)
        return false;
    *silenceTimeout = uint32_t(spin->value());
    return true;
}

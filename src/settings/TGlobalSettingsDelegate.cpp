#include "settings/TGlobalSettingsDelegate.h"

#include <QLocale>

#include "settings/TSettingsItemsGroup.h"
#include "settings/editors/LoadedValue.h"

TGlobalSettingsDelegate::TGlobalSettingsDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void TGlobalSettingsDelegate::AddItemsGroup(TSettingsItemsGroup* group)
{
    if (!group || groups.contains(group))
        return;
    groups.append(group);
}

// Only the value column is edited, and only through a group: there is no
// fallback editor, so a row no group serves stays read-only.
QWidget* TGlobalSettingsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                               const QModelIndex& index) const
{
    if (index.column() != 1)
        return nullptr;
    for (TSettingsItemsGroup* group : groups) {
        if (!group->IsOwnIndex(index))
            continue;
        if (QWidget* editor = group->CreateEditor(parent, index))
            return editor;
    }
    return nullptr;
}

void TGlobalSettingsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (index.column() == 1) {
        for (TSettingsItemsGroup* group : groups) {
            if (group->IsOwnIndex(index) && group->SetEditorData(editor, index)) {
                RememberLoadedValue(editor, index.data(Qt::EditRole));
                return;
            }
        }
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TGlobalSettingsDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                           const QModelIndex& index) const
{
    if (index.column() == 1) {
        // Leaving an editor unchanged keeps the record as it is.
        if (!EditorValueChanged(editor))
            return;
        for (TSettingsItemsGroup* group : groups) {
            if (group->IsOwnIndex(index) && group->SetModelData(editor, model, index))
                return;
        }
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// Fractional readings show one decimal in the application's locale,
// whichever locale the view passes.
QString TGlobalSettingsDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    const int type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return QLocale().toString(value.toDouble(), 'f', 1);
    return QStyledItemDelegate::displayText(value, locale);
}

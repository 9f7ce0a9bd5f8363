#pragma once

#include <QList>
#include <QStyledItemDelegate>

class TSettingsItemsGroup;

// One per settings tree: routes every edit of the value column to the group
// that owns the row. Groups are registered, never owned.
class TGlobalSettingsDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TGlobalSettingsDelegate(QObject* parent);

    void AddItemsGroup(TSettingsItemsGroup* group);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;

protected:
    QList<TSettingsItemsGroup*> groups;
};

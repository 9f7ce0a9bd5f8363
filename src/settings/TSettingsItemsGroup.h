#pragma once

#include <QWidget>

class QAbstractItemModel;
class QIcon;
class QModelIndex;
class QTreeWidget;
class QTreeWidgetItem;

// Base of every group of rows in a settings or monitor tree: a bold title
// row (`node`) with one child row per field. The group is a Qt child of its
// tree for ownership only; it is kept hidden and never drawn.
class TSettingsItemsGroup : public QWidget
{
    Q_OBJECT

public:
    TSettingsItemsGroup(QTreeWidgetItem* node, QTreeWidget* tree);

    virtual void UpdateView() = 0;
    virtual bool IsOwnIndex(const QModelIndex& index) const;
    virtual QWidget* CreateEditor(QWidget* parent, const QModelIndex& index) const;
    virtual bool SetEditorData(QWidget* editor, const QModelIndex& index) const;
    virtual bool SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const;

    // Title row stays enabled and selectable; value rows become editable,
    // read-only or (enabled == false) without flags.
    void SetState(bool enabled, bool editable, const QIcon& icon, const QString& text);
    void ResetBackground() const;
    static void SetBoldRecursive(QTreeWidgetItem* item);

    static constexpr Qt::ItemFlags TitleFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    static constexpr Qt::ItemFlags EditableFlags =
        Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    static constexpr Qt::ItemFlags ReadOnlyFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

protected:
    QTreeWidgetItem* node;
};

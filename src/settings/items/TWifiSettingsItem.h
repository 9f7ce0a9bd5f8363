#pragma once

#include "settings/TSettingsItemsGroup.h"

class QTreeWidget;
class QTreeWidgetItem;
struct TWifiSettings;

// The Wi-Fi network the instrument joins: its name and password. The
// password never appears in clear in the tree: its row shows one mask
// character per character, and only the open editor holds the text.
class TWifiSettingsItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    TWifiSettingsItem(TWifiSettings* record, QTreeWidget* tree);

    void UpdateView() override;
    QWidget* CreateEditor(QWidget* parent, const QModelIndex& index) const override;
    bool SetEditorData(QWidget* editor, const QModelIndex& index) const override;
    bool SetModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    enum Row { SsidRow = 0, PasswordRow, RowCount };

    // The masked form of a password as its row shows it.
    static QString MaskedText(const QString& password);

private:
    TWifiSettings* record;
    QTreeWidgetItem* rows[RowCount];
};

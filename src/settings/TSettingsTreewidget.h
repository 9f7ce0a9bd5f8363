#pragma once

#include <QList>
#include <QTreeWidget>

#include "settings/TSettingsWidgetProto.h"

class TSettingsItemsGroup;

// Two-column tree ("Параметр" / "Значение") holding the item groups of one
// block. Derived trees create their groups and fill `groups` in display
// order; the groups are Qt children of the tree, the list does not own them.
class TSettingsTreewidget : public TSettingsWidgetProto, public QTreeWidget
{
public:
    explicit TSettingsTreewidget(QWidget* parent);
    ~TSettingsTreewidget() override;

    void Refresh() override;
    void ShowError(const QString& text) override;
    void ResetState() override;
    QWidget* Widget() override;

protected:
    QList<TSettingsItemsGroup*> groups;
};

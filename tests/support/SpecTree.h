#pragma once

#include "settings/TGlobalSettingsDelegate.h"
#include "settings/TSettingsTreewidget.h"
#include "settings/items/TOnespecItem.h"

#include <QtCore/QList>
#include <QtCore/QString>

// A specifications tree as the gateway's page builds it over its block (any
// block with three `specs` and their three `addons`): the delegate first,
// handed to the groups, which register their own sub-groups; the groups
// kept in a list of the tree's own.
class TSpecTree : public TSettingsTreewidget
{
public:
    template <class Block>
    explicit TSpecTree(Block* block)
        : TSettingsTreewidget(nullptr)
        , delegate(new TGlobalSettingsDelegate(this))
    {
        for (int i = 0; i < 3; ++i)
            specItems << new TOnespecItem(&block->specs[i], &block->addons[i], QStringLiteral("Spec %1").arg(i),
                                          this, delegate);
        setItemDelegate(delegate);
        resize(800, 900);
    }

    void Refresh() override
    {
        for (TOnespecItem* item : specItems)
            item->UpdateView();
    }

    QList<TOnespecItem*> specItems;
    TGlobalSettingsDelegate* delegate;
};

#pragma once

#include "settings/TSettingsItemsGroup.h"

#include <QList>

class QTreeWidget;
class TGlobalSettingsDelegate;
class TQivOneViolationSettingsItem;
struct TViolationChannel;

// The logger's alarm settings: one channel group per measuring channel
// (temperature and humidity, and CO2 on the three-channel model). The tree
// lists this group for refreshing; the channel groups are registered with
// the tree's delegate here, since they are the ones that edit.
class TQivViolationSettingsItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    TQivViolationSettingsItem(TViolationChannel* twoChannels, TViolationChannel* threeChannels, bool co2Model,
                              QTreeWidget* tree, TGlobalSettingsDelegate* delegate);

    void UpdateView() override;

    const QList<TQivOneViolationSettingsItem*>& Channels() const { return channels; }

private:
    TViolationChannel* twoChannels;
    TViolationChannel* threeChannels;
    bool co2Model;
    QList<TQivOneViolationSettingsItem*> channels;
    TGlobalSettingsDelegate* delegate;
};

/*
 * Builds the alarm branch of the tree, with one child group for each measuring channel of the
 * model. The constructor picks the record array, binds each child to one element and registers it
 * with the delegate; UpdateView then refreshes the children through the list kept here.
 */
#include "settings/items/TQivViolationSettingsItem.h"

#include "settings/TGlobalSettingsDelegate.h"
#include "settings/items/GroupRows.h"
#include "settings/items/TQivOneViolationSettingsItem.h"
#include "settings/records/TViolationChannel.h"

#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

TQivViolationSettingsItem::TQivViolationSettingsItem(TViolationChannel* twoChannels, TViolationChannel* threeChannels,
                                                     bool co2Model, QTreeWidget* tree,
                                                     TGlobalSettingsDelegate* delegate)
    : TSettingsItemsGroup(NewTopLevelTitleRow(tree, co2Model ? tr("Настройки сигнализации Dalmor-Qiv-M-RHTC")
                                                             : tr("Настройки сигнализации Dalmor-Qiv-M-RHT")),
                          tree),
      twoChannels(twoChannels), threeChannels(threeChannels), co2Model(co2Model), delegate(delegate)
{
    Q_ASSERT(delegate);
    struct TChannel
    {
        QString label;
        double minimum;
        double maximum;
    };
    // The order is that of the records in both arrays: entry i describes array[i]. The two-channel
    // model stops after the second entry and never reaches CO2.
    const TChannel table[] = {
        {tr("Канал Т, °C"), -40.0, 70.0},
        {tr("Канал RH, %"), 0.0, 100.0},
        {tr("Канал СО2, ppm"), 200.0, 10000.0},
    };
    TViolationChannel* array = co2Model ? threeChannels : twoChannels;
    const int count = co2Model ? 3 : 2;
    for (int i = 0; i < count; ++i) {
        // The maximum goes first here, the reverse of the table's own field order.
        auto* channel = new TQivOneViolationSettingsItem(&array[i], table[i].maximum, table[i].minimum,
                                                         table[i].label, node, tree);
        channels.append(channel);
        // Q_ASSERT vanishes in release builds, so this test is what keeps a null delegate from
        // being dereferenced there.
        if (delegate)
            delegate->AddItemsGroup(channel);
    }
}

void TQivViolationSettingsItem::UpdateView()
{
    SetState(true, true, QIcon(QString()), QString());
    node->setExpanded(true);
    for (TQivOneViolationSettingsItem* channel : channels)
        channel->UpdateView();
}

#pragma once

#include <QList>
#include <QStringList>

#include <cstdint>

#include "settings/TSettingsItemsGroup.h"

class QTreeWidget;
class QTreeWidgetItem;
class TOnereqdataItem;
struct TRsDevice;

// One slave of the RS-485 gateway in the monitor: the results of the five
// requests of its specification and the state of its polling. The rows are
// built at the first refresh from the working settings block (name,
// specification, labels) and kept until ClearRequestItems; visibility, types
// and values are read again at every refresh. Read-only.
class TDevicesdataItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    static constexpr int DeviceRecordSize = 128; // per slave in the monitor image
    static constexpr int FirstResultOffset = 8;
    static constexpr int ModelCount = 8;

    TDevicesdataItem(unsigned index, TRsDevice* devices, uint8_t* monitorData, bool cloudFlag,
                     QStringList* deviceNames, QTreeWidgetItem* parentRow, QTreeWidget* tree);

    void UpdateView() override;
    void ClearRequestItems();

    QTreeWidgetItem* DeviceRow() const { return node; }
    const QList<TOnereqdataItem*>& RequestItems() const { return requestItems; }
    QTreeWidgetItem* StateRow() const { return stateItem; }

private:
    // Value labels of each model's five requests, for gateways that name
    // their slaves by model.
    static QList<QStringList> ModelLabels(int model);
    void BuildRows();
    uint16_t RecordWord(int offset) const;

    unsigned index;
    TRsDevice* devices;
    uint8_t* monitorData;
    bool cloudFlag;
    QStringList* deviceNames;
    QList<TOnereqdataItem*> requestItems;
    QTreeWidget* tree;
    QStringList cloudStates;
    QTreeWidgetItem* stateItem = nullptr;
    QTreeWidgetItem* doneItem = nullptr;
    QTreeWidgetItem* totalItem = nullptr;
    QTreeWidgetItem* cloudStateItem = nullptr;
};

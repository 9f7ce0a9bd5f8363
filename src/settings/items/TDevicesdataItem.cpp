/*
 * Shows the request results and polling state of one slave as a branch of the monitor tree. The
 * first UpdateView calls BuildRows, which takes the texts from the settings block; later calls
 * only refresh visibility and values. Settings and monitor data are separate memory areas, reached
 * through kept pointers and indexed by the same slave number. A changed name, specification or
 * model therefore appears only after ClearRequestItems, which makes the next UpdateView build the
 * rows again.
 */
#include "settings/items/TDevicesdataItem.h"

#include <QIcon>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cstring>

#include "settings/Cp1251.h"
#include "settings/items/TOnereqdataItem.h"
#include "settings/records/TRsDevice.h"
#include "settings/records/TSpecification.h"

namespace {

constexpr int kSpecCount = 3;

} // namespace

// BuildRows picks the inner list by request number, so every model has to supply one list per
// request. An empty list stands for a request without labels.
QList<QStringList> TDevicesdataItem::ModelLabels(int model)
{
    switch (model) {
    case 0:
    case 1:
        return {{tr("Серийный номер")},
                {tr("Относительная влажность")},
                {tr("Температура"), tr("Температура точки росы")},
                {tr("Ошибка датчика")},
                {}};
    case 2:
    case 3:
        return {{tr("Серийный номер")},
                {tr("Температура"), tr("Относительная влажность"), tr("CO2")},
                {tr("Ошибка датчика")},
                {tr("Текущее время")},
                {tr("Время синхронизированно")}};
    default:
        return {{tr("Серийный номер")},
                {tr("Значение")},
                {tr("Выход значения за пороги")},
                {tr("Сбой АЦП")},
                {tr("Температура прибора")}};
    }
}

// The index is wrapped to the list size, so it cannot point past the device list. The branch
// starts hidden and without children until the first UpdateView.
TDevicesdataItem::TDevicesdataItem(unsigned index, TRsDevice* devices, uint8_t* monitorData, bool cloudFlag,
                                   QStringList* deviceNames, QTreeWidgetItem* parentRow, QTreeWidget* tree)
    : TSettingsItemsGroup(new QTreeWidgetItem(parentRow, QStringList{QString(), QString()}), tree)
    , index(index % TRsDevice::ListSize)
    , devices(devices)
    , monitorData(monitorData)
    , cloudFlag(cloudFlag)
    , deviceNames(deviceNames)
    , tree(tree)
{
    // The position in this list is the state code read from the monitor data, so the order must
    // not change.
    cloudStates = QStringList{tr("В процессе"),
                              tr("Успешно"),
                              tr("Ошибка"),
                              tr("Соединение сброшено"),
                              tr("Таймаут соединения"),
                              tr("Ошибка при получении адреса(ошибка DNS)"),
                              tr("Нет связи"),
                              tr("Не выполнялось")};
    node->setHidden(true);
}

// The offset counts bytes within the slave's own record, and memcpy allows any alignment. For
// slave 2 and offset 4 it reads the two bytes from 128 * 2 + 4 = 260 on.
uint16_t TDevicesdataItem::RecordWord(int offset) const
{
    uint16_t value = 0;
    std::memcpy(&value, monitorData + DeviceRecordSize * int(index) + offset, sizeof value);
    return value;
}

void TDevicesdataItem::BuildRows()
{
    const TRsDevice& rec = devices[index];
    // The specifications lie right behind the device list in the block.
    auto* specs = reinterpret_cast<TSpecification*>(devices + TRsDevice::ListSize);
    // The remainder keeps a specification number beyond the list inside it: 4 selects
    // specification 1.
    TSpecification& spec = specs[rec.spec % kSpecCount];
    QString name = Cp1251FieldToString(spec.deviceName);

    QList<QStringList> labels{{}, {}, {}, {}, {}};
    // Here the model supplies name and labels, while the requests themselves still come from the
    // specification.
    if (cloudFlag) {
        // A code below the first one wraps to a huge unsigned number, so the single comparison
        // that follows rejects codes on both sides of the range. Such codes are treated as model
        // 0.
        const uint32_t model = rec.modelCode - TRsDevice::FirstModelCode;
        const int m = model < uint32_t(ModelCount) ? int(model) : 0;
        name = deviceNames ? deviceNames->value(m) : QString();
        labels = ModelLabels(m);
    }
    node->setText(0, name + tr(" (Прибор №%1, SlaveId %2)").arg(index).arg(rec.slaveId));

    for (int i = 0; i < TSpecification::RequestCount; ++i) {
        // The results follow the state words at the start of the record: request 0 of slave 1 lies
        // at 128 + 8 = 136, and each further request is ResultSize bytes on.
        uint8_t* result = monitorData + DeviceRecordSize * int(index) + FirstResultOffset +
                          TOnereqdataItem::ResultSize * i;
        requestItems.append(new TOnereqdataItem(result, &spec.requests[i], tr("Запрос №%1").arg(i), labels.at(i),
                                                monitorData, node, tree));
    }

    stateItem = new QTreeWidgetItem(node, QStringList{tr("Состояние прибора"), QString()});
    doneItem = new QTreeWidgetItem(stateItem, QStringList{tr("Выполнено запросов"), QString()});
    totalItem = new QTreeWidgetItem(stateItem, QStringList{tr("Всего запросов"), QString()});
    cloudStateItem = new QTreeWidgetItem(stateItem, QStringList{tr("Состояние передачи данных в облако"), QString()});
    for (QTreeWidgetItem* row : {doneItem, totalItem, cloudStateItem})
        row->setFlags(ReadOnlyFlags);
}

void TDevicesdataItem::UpdateView()
{
    if (requestItems.isEmpty())
        BuildRows();

    // A slave id of zero marks an unused record. The rows built for it are kept, so they can
    // reappear without another build.
    if (devices[index].slaveId == 0) {
        node->setHidden(true);
        SetState(false, false, QIcon(), QString());
        return;
    }
    node->setHidden(false);
    SetState(true, false, QIcon(), QString());
    for (TOnereqdataItem* request : requestItems)
        request->UpdateView();
    doneItem->setText(1, QString::number(RecordWord(0)));
    totalItem->setText(1, QString::number(RecordWord(2)));
    // The remainder keeps an unknown code inside the list: with eight texts, code 8 reads like
    // code 0.
    cloudStateItem->setText(1, cloudStates.at(RecordWord(4) % cloudStates.size()));
}

void TDevicesdataItem::ClearRequestItems()
{
    for (TOnereqdataItem* request : requestItems) {
        // The row is fetched through the request item, so it has to go before the item does.
        // Deleting a tree row also takes it out of the tree.
        delete request->RequestRow();
        delete request;
    }
    requestItems.clear();
    // The three rows below it are its children and are deleted with it, so their pointers are only
    // cleared.
    delete stateItem;
    stateItem = nullptr;
    doneItem = nullptr;
    totalItem = nullptr;
    cloudStateItem = nullptr;
    node->setHidden(true);
}

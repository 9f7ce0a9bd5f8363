#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "settings/TSettingsItemsGroup.h"

class QTreeWidget;
class QTreeWidgetItem;
struct TModbusRequestSpec;

// The result of one request of a slave's specification in the RS-485
// gateway's monitor image: a status word and five 32-bit data groups,
// decoded by the data type and register count of the request in the
// working settings block. Read-only.
class TOnereqdataItem : public TSettingsItemsGroup
{
    Q_OBJECT

public:
    static constexpr int ValueRowCount = 10;
    static constexpr int ResultSize = 24;   // status word and data
    static constexpr int DataGroupCount = 5;
    static constexpr uint32_t NoResult = 0xFFFFFFFFu;

    TOnereqdataItem(uint8_t* result, TModbusRequestSpec* spec, const QString& title, const QStringList& labels,
                    uint8_t* monitorData, QTreeWidgetItem* parentRow, QTreeWidget* tree);

    void UpdateView() override;

    // Value rows the request's type and register count give, never more
    // than its ten rows and its own 20 data bytes hold.
    int RowCount() const;

    // The gateway's text for the status of a request result.
    static QString StatusText(uint32_t status);

    QTreeWidgetItem* RequestRow() const { return node; }
    QTreeWidgetItem* ValueRow(int j) const { return valueItems.value(j); }

private:
    uint32_t Group(int g) const;
    uint16_t Word(int g, int half) const;
    // First input register of data group `g` (its high half travels first).
    int RegisterOfGroup(int g) const;

    uint8_t* result;
    TModbusRequestSpec* spec;
    QList<QTreeWidgetItem*> valueItems;
    uint8_t* monitorData;
};

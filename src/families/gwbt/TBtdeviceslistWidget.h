#pragma once

#include <QtCore/QStringList>

#include "families/gwbt/TGwbtSettingsBlock.h"
#include "settings/TSettingsWidgetBase.h"

class TBtdeviceslistTable;
class TButton;

namespace TGwbt {

// The gateway's device-list page: its Bluetooth sensors as an editable
// table, with a button that opens the next free row. It reads and writes
// the same block as the settings page.
class TBtdeviceslistWidget : public TSettingsWidgetBase
{
    Q_OBJECT

public:
    TBtdeviceslistWidget(ModbusClientBase* client, bool ethernet, bool lte, TGwbtSettingsBlock::Rs* rsBlock,
                         TGwbtSettingsBlock::Ethernet* ethernetBlock, TGwbtSettingsBlock::Lte* lteBlock,
                         QStringList* deviceNames, QWidget* parent);

    ModbusClientBase::TRequest* Request() const { return request; }
    TBtdeviceslistTable* Table() const { return devicesTable; }

public slots:
    void OnAddButClick();

private:
    TButton* addButton;
    TBtdeviceslistTable* devicesTable;
};

} // namespace TGwbt

/*
 * Declares a settings page that joins a device table with a button for adding to it. The table is
 * given the device list inside the caller's block, so that block must outlive the page.
 */
#pragma once

#include <QStringList>

#include "settings/TSettingsWidgetBase.h"

class TButton;
class TDeviceslistTable;
struct TGwrsSettingsBlock;

namespace TGwrs {

// "Список приборов": the slaves the gateway polls, on the whole block.
class TDeviceslistWidget : public TSettingsWidgetBase
{
    Q_OBJECT

public:
    TDeviceslistWidget(ModbusClientBase* client, bool cloudFlag, TGwrsSettingsBlock* block,
                       QStringList* deviceNames, QWidget* parent);

    // The view registers this request together with the page.
    ModbusClientBase::TRequest* Request() const { return request; }
    TDeviceslistTable* Table() const { return devicesTable; }

public slots:
    void OnAddButClick();

private:
    TButton* addButton;
    TDeviceslistTable* devicesTable;
};

} // namespace TGwrs

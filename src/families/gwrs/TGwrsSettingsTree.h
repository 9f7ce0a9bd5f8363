#pragma once

#include "settings/TSettingsTreewidget.h"

class TBrokerSettingsItem;
class TMbrtuSettingsItem;
class TMbtcpipSettingsItem;
class TNtpSettingsItem;
struct TGwrsSettingsBlock;

namespace TGwrs {

// The gateway's own settings: its polling line, network interface, MQTT
// broker with the publication topic, and time synchronisation.
class TGwrsSettingsTree : public TSettingsTreewidget
{
public:
    TGwrsSettingsTree(bool cloudFlag, TGwrsSettingsBlock* block, QWidget* parent);
    ~TGwrsSettingsTree() override;

private:
    TGwrsSettingsBlock* block;
    TMbrtuSettingsItem* mbrtuItem;
    TMbtcpipSettingsItem* mbtcpipItem;
    TBrokerSettingsItem* brokerItem;
    TNtpSettingsItem* ntpItem;
};

} // namespace TGwrs

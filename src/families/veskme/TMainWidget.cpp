/*
 * Holds the settings blocks of both transmitter variants and connects them to a measurement page
 * and a settings page. The constructor gives the settings page pointers to its members, pairs each
 * working block with a saved one of the same type, and starts the first read once both pages are
 * added.
 */
#include "families/veskme/TMainWidget.h"

#include "families/veskme/TMeasWidget.h"
#include "families/veskme/TSettingsWidget.h"
#include "settings/records/Ipv4.h"

namespace TVeskme {

TMainWidget::TMainWidget(ModbusClientBase* client, const char* deviceDescriptor, QWidget* parent)
    : TMainWidgetBase(client, parent)
{
    measWidget = new TMeasWidget(client, deviceDescriptor, this);
    settingsWidget = new TSettingsWidget(client, deviceDescriptor, &rsBlock, &ethernetBlock, this);
    AddBlockPair(&rsBlock, &savedRsBlock, int(sizeof rsBlock));
    AddBlockPair(&ethernetBlock, &savedEthernetBlock, int(sizeof ethernetBlock));
    setMinimumWidth(800);
    setMinimumHeight(400);
    AddMeasurementPage(measWidget, tr("Измерения"), QStringLiteral("thermometer"));
    AddSettingsPage(settingsWidget, settingsWidget->Request(), tr("Настройки"), QStringLiteral("settings"));
    StartFirstRead(settingsWidget);
}

TMainWidget::~TMainWidget()
{
    // The pages point into the blocks below; they go while those exist.
    DeletePages();
}

void TMainWidget::WriteFactoryValues()
{
    // Both variants get the same line defaults, so the connected model need not be known here.
    for (TMbrtuSettings* line : {&rsBlock.mbrtu, &ethernetBlock.mbrtu}) {
        line->address = 247;
        line->baudCode = 3;     // 9600 baud
        line->parity = 1;       // even
        line->stopBits = 0;     // 1 stop bit
        line->responseTime = 1; // 10 ms
    }
    // Only the Ethernet block has a network record.
    TMbtcpipSettings& net = ethernetBlock.mbtcpip;
    net.ipAddress = Ipv4(192, 168, 0, 254);
    net.netMask = Ipv4(255, 255, 255, 0);
    net.gateway = Ipv4(192, 168, 0, 1);
    net.dnsServer = Ipv4(8, 8, 8, 8);
    net.dhcp = 0;
    net.keepAlive = 60;
}

} // namespace TVeskme

#include "families/gwrs/SetGwrsDefaults.h"

#include <QString>

#include <cstring>

#include "families/gwrs/TGwrsSettingsBlock.h"
#include "settings/Cp1251.h"
#include "settings/records/Ipv4.h"

namespace TGwrs {

namespace {

struct TDefaultSpec
{
    const char* name; // UTF-8; stored in Windows-1251
    TModbusRequestSpec requests[TSpecification::RequestCount];
};

// One specification per family of slave models, its requests in the order
// of the monitor's labels for those models (function, first register,
// count, reserved word, data type); the reserved word is the gateway's own
// and always 4 in the factory set.
const TDefaultSpec kDefaultSpecs[TGwrsSettingsBlock::SpecCount] = {
    {"Dalmor-Qiv-M-RHTС", {{4, 8, 2, 4, 5}, {4, 0, 6, 4, 7}, {2, 51, 1, 4, 8}, {4, 10, 2, 4, 9}, {16, 1006, 2, 4, 9}}},
    {"ВЕСК-M-RS", {{3, 3, 2, 4, 5}, {4, 22, 2, 4, 7}, {4, 34, 4, 4, 7}, {2, 40, 1, 4, 8}, {4, 0, 0, 4, 0}}},
    {"ФИМ01-RS", {{3, 3, 2, 4, 5}, {4, 0, 2, 4, 7}, {2, 47, 1, 4, 8}, {2, 39, 1, 4, 8}, {4, 8, 2, 4, 7}}},
};

} // namespace

void SetGwrsDefaults(TGwrsSettingsBlock* block, const TGwrsSettingsBlock& held)
{
    const TBrokerSettings broker = TBrokerSettings::FactoryFor(held.broker);
    std::memset(static_cast<void*>(block), 0, sizeof *block);

    block->mbrtu.address = 247;
    block->mbrtu.baudCode = 7;       // 115200
    block->mbrtu.parity = 0;         // none
    block->mbrtu.stopBits = 0;       // 1.0
    block->mbrtu.responseTime = 100; // 1000 ms

    block->mbtcpip.ipAddress = Ipv4(192, 168, 0, 254);
    block->mbtcpip.netMask = Ipv4(255, 255, 255, 0);
    block->mbtcpip.gateway = Ipv4(192, 168, 0, 1);
    block->mbtcpip.dnsServer = Ipv4(8, 8, 8, 8);
    block->mbtcpip.dhcp = 1;
    block->mbtcpip.keepAlive = 60;

    // The records' own factory values, which take the broker host (or keep
    // the held one), the password and the time server from the program's
    // settings.
    block->mqttTopic = TMqttTopic();
    block->broker = broker;
    block->ntp = TNtpSettings();

    block->ping[0] = Ipv4(8, 8, 8, 8);
    block->ping[1] = 5;

    for (int i = 0; i < TGwrsSettingsBlock::SpecCount; ++i) {
        TSpecification& spec = block->specs[i];
        StoreCp1251Field(QString::fromUtf8(kDefaultSpecs[i].name), spec.deviceName);
        std::memcpy(spec.requests, kDefaultSpecs[i].requests, sizeof spec.requests);
    }
}

} // namespace TGwrs

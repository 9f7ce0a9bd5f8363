#include "families/gwbt/GwbtDefaults.h"

#include <cstring>

#include "settings/records/Ipv4.h"

namespace TGwbt {

namespace {

constexpr uint32_t SilenceTimeoutMinutes = 2;

void SetLine(TMbrtuSettings& line)
{
    line.address = 247;
    line.baudCode = 7;      // 115200 baud
    line.parity = 0;        // none
    line.stopBits = 0;      // 1 stop bit
    line.responseTime = 1;  // 10 ms
}

void SetNetwork(TMbtcpipSettings& net)
{
    net.ipAddress = Ipv4(192, 168, 0, 254);
    net.netMask = Ipv4(255, 255, 255, 0);
    net.gateway = Ipv4(192, 168, 0, 1);
    net.dnsServer = Ipv4(8, 8, 8, 8);
    net.dhcp = 1;
    net.keepAlive = 60;
}

void SetPing(TGwbtSettingsBlock::Ping& ping)
{
    ping.address = Ipv4(8, 8, 8, 8);
    ping.value = 5;
}

// The records' own constructions carry their factory values (with the
// configured broker and time-server hosts and MQTT password); `broker` is
// made before the block is cleared, from the block the instrument holds.
template <class Block>
void SetPublishing(Block& block, const TBrokerSettings& broker)
{
    block.mqttTopic = TMqttTopic();
    block.broker = broker;
    block.ntp = TNtpSettings();
    SetPing(block.ping);
}

template <class Block>
void Clear(Block* block)
{
    std::memset(static_cast<void*>(block), 0, sizeof(Block));
}

} // namespace

void SetGwbtRsDefaults(TGwbtSettingsBlock::Rs* block)
{
    Clear(block);
    SetLine(block->mbrtu);
    block->devices.silenceTimeout = SilenceTimeoutMinutes;
}

void SetGwbtEthernetDefaults(TGwbtSettingsBlock::Ethernet* block, const TGwbtSettingsBlock::Ethernet& held)
{
    const TBrokerSettings broker = TBrokerSettings::FactoryFor(held.broker);
    Clear(block);
    SetLine(block->mbrtu);
    SetNetwork(block->mbtcpip);
    SetPublishing(*block, broker);
    block->devices.silenceTimeout = SilenceTimeoutMinutes;
}

void SetGwbtLteDefaults(TGwbtSettingsBlock::Lte* block, const TGwbtSettingsBlock::Lte& held)
{
    const TBrokerSettings broker = TBrokerSettings::FactoryFor(held.broker);
    Clear(block);
    SetPublishing(*block, broker);
    block->devices.silenceTimeout = SilenceTimeoutMinutes;
}

} // namespace TGwbt

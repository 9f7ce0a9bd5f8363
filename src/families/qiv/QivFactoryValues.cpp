/*
 * Fills working blocks with factory values in layers. A whole-block clear comes first, then the
 * general settings and thresholds common to all variants, then the RS-485 or network records. The
 * public overloads only pick the layer and the channel count that fit the block type.
 */
#include "families/qiv/QivFactoryValues.h"

#include <cstring>

#include "settings/records/Ipv4.h"
#include "settings/records/TMqttTopic.h"

namespace TQiv {

namespace {

template <class Block>
void Clear(Block* block)
{
    // The clear also zeroes the CRC trailer, and nothing here computes a new one.
    std::memset(static_cast<void*>(block), 0, sizeof(Block));
}

template <int Channels, class Block>
void SetCommon(Block* block)
{
    Clear(block);
    SetQivStoreDefaults(&block->store);
    SetQivViolationDefaults(block->violation, Channels);
}

template <int Channels, class Block>
void SetNetwork(Block* block, const Block& held)
{
    // The broker record is built before the clear, so the held host would survive even if both
    // arguments named the same block.
    const TBrokerSettings broker = TBrokerSettings::FactoryFor(held.broker);
    SetCommon<Channels>(block);
    block->publish.topic = TMqttTopic();
    block->broker = broker;
    // What is not assigned in this function, such as the Wi-Fi record, stays zero from the clear.
    block->ntp = TNtpSettings();
    block->ping.address = Ipv4(8, 8, 8, 8);
    block->ping.value = 5;
}

template <int Channels>
void SetRs(TQivSettingsBlock::TRs<Channels>* block)
{
    SetCommon<Channels>(block);
    block->mbrtu.address = 247;
    block->mbrtu.baudCode = 7; // 115200 baud
    block->mbrtu.parity = 0;   // none
    block->mbrtu.stopBits = 0; // 1 stop bit
    block->mbrtu.responseTime = 1;
}

} // namespace

void SetQivStoreDefaults(TStoreSettings* store)
{
    std::memset(static_cast<void*>(store), 0, sizeof *store);
    store->recordPeriod = 1;
    store->soundAlarm = 1;
    store->reserved1 = 2;
    store->sensor = 2;         // internal
    store->scdCalibration = 2; // unknown
}

void SetQivViolationDefaults(TViolationChannel* channels, int channelCount)
{
    struct TThresholds
    {
        float upper;
        float lower;
    };
    static constexpr TThresholds Factory[] = {{24.0f, 18.0f}, {60.0f, 30.0f}, {8000.0f, 1500.0f}};
    // The table has three rows, so a count of 5 is cut to 3, and zero or less writes nothing.
    const int count = channelCount < 3 ? channelCount : 3;
    for (int i = 0; i < count; ++i) {
        channels[i].upperThreshold = Factory[i].upper;
        channels[i].lowerThreshold = Factory[i].lower;
        channels[i].upperDuration = 0;
        channels[i].lowerDuration = 0;
    }
}

void SetFactoryValues(TQivSettingsBlock::Lite2* block)
{
    SetCommon<2>(block);
}

void SetFactoryValues(TQivSettingsBlock::Lite3* block)
{
    SetCommon<3>(block);
}

void SetFactoryValues(TQivSettingsBlock::Rs2* block)
{
    // The channel count is deduced from the block type: Rs2 is TRs<2>, so two thresholds are
    // written.
    SetRs(block);
}

void SetFactoryValues(TQivSettingsBlock::Rs3* block)
{
    SetRs(block);
}

void SetFactoryValues(TQivSettingsBlock::Lte2* block, const TQivSettingsBlock::Lte2& held)
{
    SetNetwork<2>(block, held);
}

void SetFactoryValues(TQivSettingsBlock::Lte3* block, const TQivSettingsBlock::Lte3& held)
{
    SetNetwork<3>(block, held);
}

void SetFactoryValues(TQivSettingsBlock::Wifi2* block, const TQivSettingsBlock::Wifi2& held)
{
    SetNetwork<2>(block, held);
}

void SetFactoryValues(TQivSettingsBlock::Wifi3* block, const TQivSettingsBlock::Wifi3& held)
{
    SetNetwork<3>(block, held);
}

} // namespace TQiv

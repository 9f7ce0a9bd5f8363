#pragma once

#include "families/qiv/TQivSettingsBlock.h"

// The logger's factory values, written by "reset" into every working block.
// Each block is cleared whole first (trailer included), so nothing of the
// previous content survives.
namespace TQiv {

// General settings: every minute, sound alarm on, internal sensor, CO2
// calibration state unknown.
void SetQivStoreDefaults(TStoreSettings* store);

// Alarm thresholds of the first `channelCount` channels (temperature,
// humidity, CO2), every duration "not checked". Writes exactly
// `channelCount` records, so a two-channel block is never written past.
void SetQivViolationDefaults(TViolationChannel* channels, int channelCount);

void SetFactoryValues(TQivSettingsBlock::Lite2* block);
void SetFactoryValues(TQivSettingsBlock::Lite3* block);
void SetFactoryValues(TQivSettingsBlock::Rs2* block);
void SetFactoryValues(TQivSettingsBlock::Rs3* block);
// The networked blocks also take the block the instrument holds (the last
// one read or saved): its broker host stays while the program has no cloud
// broker host configured.
void SetFactoryValues(TQivSettingsBlock::Lte2* block, const TQivSettingsBlock::Lte2& held);
void SetFactoryValues(TQivSettingsBlock::Lte3* block, const TQivSettingsBlock::Lte3& held);
void SetFactoryValues(TQivSettingsBlock::Wifi2* block, const TQivSettingsBlock::Wifi2& held);
void SetFactoryValues(TQivSettingsBlock::Wifi3* block, const TQivSettingsBlock::Wifi3& held);

} // namespace TQiv

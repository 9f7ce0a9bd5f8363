#pragma once

#include <cstdint>

// What a logger's type word says about its settings block and its views.
// Each test is a pure function of the type word; the interface and option
// tests also require the logger family.
namespace TQiv {

bool IsQivRs485(uint16_t deviceType);
bool IsQivWifi(uint16_t deviceType);
bool IsQivLte(uint16_t deviceType);
bool IsQivCloud(uint16_t deviceType);
bool IsQivOption80(uint16_t deviceType);
bool IsQivCo2Model(uint16_t deviceType);
bool IsQivAlarmModel(uint16_t deviceType);

// The type word of the 12-byte identification record.
uint16_t DeviceTypeOf(const char* deviceDescriptor);

// The settings block a logger carries. Several interface bits: LTE wins
// over Wi-Fi, Wi-Fi over RS-485.
enum class TQivVariant { None, Rs485, Lte, Wifi };
TQivVariant QivVariant(uint16_t deviceType);

} // namespace TQiv

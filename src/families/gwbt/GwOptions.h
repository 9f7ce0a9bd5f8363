#pragma once

namespace TGwbt {

// Option tests on the identification record (`deviceDescriptor` points at
// its 12 bytes). Each is true only for an instrument of the gateway family.

// Ethernet interface (option bit 0x02).
bool IsGwEthernet(const char* deviceDescriptor);
// LTE modem (option bit 0x08).
bool IsGwLte(const char* deviceDescriptor);

// The layout of the settings block a gateway carries. LTE wins over
// Ethernet; neither means the RS-485 layout, whatever the RS-485 and Wi-Fi
// bits say.
enum class TLayout { Rs, Ethernet, Lte };
TLayout LayoutOf(const char* deviceDescriptor);
TLayout LayoutOf(bool ethernet, bool lte);

} // namespace TGwbt

#pragma once

namespace TVeskme {

// Whether the identified transmitter is an Ethernet model, which carries the
// 48-byte settings block; the RS-485 models carry the 24-byte one.
// `deviceDescriptor` points at the 12-byte identification record.
bool IsVeskEthernet(const char* deviceDescriptor);

} // namespace TVeskme

#pragma once

// A gateway, of either kind, that publishes to the maker's cloud service
// (option bit 0x40 with the gateway family bits): its broker group shows
// the cloud form, and a save that would leave the broker host empty is
// asked about. The RS-485 gateway also names its slaves by model and has
// no request specifications to edit.
// `deviceDescriptor` points at the connection's identification record.
bool IsGwCloud(const char* deviceDescriptor);

#pragma once

// A gateway, of either kind, that publishes to the maker's cloud service
// (option bit 0x40 with the gateway family bits): its broker group shows
// the cloud form, and each family shows its devices by model.
// `deviceDescriptor` points at the connection's identification record.
bool IsGwCloud(const char* deviceDescriptor);

#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One Bluetooth sensor of the gateway's device list. A record whose six
// address bytes are all zero is empty.
#pragma pack(push, 1)
struct alignas(4) TBtDevice
{
    uint16_t mac[3];       // address bytes 0..5 in text order (byte 0 = first pair)
    char name[22];         // Windows-1251 "model,code", NUL-terminated within the field
    uint16_t zoneId;
    uint16_t connection;   // bit 0: 0 no, 1 yes
    uint32_t serialNumber;
};
#pragma pack(pop)

static_assert(sizeof(TBtDevice) == 36, "TBtDevice size");
static_assert(alignof(TBtDevice) == 4, "TBtDevice: its 32-bit fields are read in place");
static_assert(offsetof(TBtDevice, mac) == 0, "TBtDevice layout");
static_assert(offsetof(TBtDevice, name) == 6, "TBtDevice layout");
static_assert(offsetof(TBtDevice, zoneId) == 28, "TBtDevice layout");
static_assert(offsetof(TBtDevice, connection) == 30, "TBtDevice layout");
static_assert(offsetof(TBtDevice, serialNumber) == 32, "TBtDevice layout");
static_assert(std::is_trivially_copyable_v<TBtDevice>, "TBtDevice is a memory image");

// The six address bytes read as one little-endian 48-bit number, from the
// record's three words in order; 0 exactly when the record is empty.
// Every word is widened before it is shifted, so the top word lands in
// bits 32..47 instead of overflowing.
constexpr uint64_t MacToUint64(uint16_t w0, uint16_t w1, uint16_t w2)
{
    return uint64_t(w0) | (uint64_t(w1) << 16) | (uint64_t(w2) << 32);
}

inline uint64_t MacToUint64(const uint16_t (&mac)[3])
{
    return MacToUint64(mac[0], mac[1], mac[2]);
}

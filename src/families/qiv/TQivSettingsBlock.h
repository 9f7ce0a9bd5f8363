/*
 * Defines the byte-exact images in which a logger's settings are edited and transferred. Four
 * templates cover the interfaces and their parameter sets the number of threshold records, which
 * gives eight concrete blocks. Packing removes padding between fields, while alignas(4) keeps each
 * block aligned for direct access to its 32-bit fields. The assertions after the struct pin sizes
 * and offsets, so a record that changes length stops the build instead of silently shifting the
 * fields behind it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "settings/records/TBrokerSettings.h"
#include "settings/records/TMbrtuSettings.h"
#include "settings/records/TMqttPublishSettings.h"
#include "settings/records/TNtpSettings.h"
#include "settings/records/TStoreSettings.h"
#include "settings/records/TViolationChannel.h"
#include "settings/records/TWifiSettings.h"

// The logger's settings block from holding register 2000. Its layout depends
// on the interface (none, RS-485, LTE, Wi-Fi) and on the model (two
// channels, or three with CO2, which makes every block 16 bytes longer).
// Each variant ends with the CRC-32 trailer over the bytes before it.
#pragma pack(push, 1)
struct TQivSettingsBlock
{
    // Where the networked loggers check their link: an IPv4 address (first
    // octet in the lowest byte) and a second value. No view shows or
    // changes it; it travels with the block as read.
    struct alignas(4) TPing
    {
        uint32_t address;
        uint32_t value;
    };

    // No interface: general and alarm settings only.
    template <int Channels>
    struct alignas(4) TLite
    {
        TStoreSettings store;
        // Each record takes 16 bytes, and this array is the only part whose length depends on the
        // model. A third channel therefore moves every later field by 16 bytes and leaves the
        // store in front of it where it was.
        TViolationChannel violation[Channels];
        // The checksum covers 184 bytes with two channels and 200 with three. It has to stay the
        // last field, since its own offset is the length of the data it covers.
        uint32_t crc;
    };

    // RS-485: the logger answers as a Modbus RTU slave.
    template <int Channels>
    struct alignas(4) TRs
    {
        TStoreSettings store;
        TViolationChannel violation[Channels];
        // This record takes 20 bytes, from 184 to 204 with two channels.
        TMbrtuSettings mbrtu;
        uint32_t crc;
    };

    // LTE modem: publication, broker and time synchronisation.
    template <int Channels>
    struct alignas(4) TLte
    {
        TStoreSettings store;
        TViolationChannel violation[Channels];
        // The record takes 260 bytes, so with two channels it runs from 184 up to the broker at
        // 444.
        TMqttPublishSettings publish;
        // At 304 bytes this is the largest record of the block. It sits at the same offset in the
        // LTE and Wi-Fi layouts of one model.
        TBrokerSettings broker;
        TNtpSettings ntp;
        TPing ping;
        // These bytes fill 800 to 827 in the two-channel block and put the trailer at 828.
        // Changing their number would move the trailer.
        uint8_t reserved[28]; // kept as read
        uint32_t crc;
    };

    // Wi-Fi: as LTE, with the network to join in place of the reserved bytes.
    template <int Channels>
    struct alignas(4) TWifi
    {
        TStoreSettings store;
        TViolationChannel violation[Channels];
        TMqttPublishSettings publish;
        TBrokerSettings broker;
        TNtpSettings ntp;
        TPing ping;
        // The Wi-Fi record is 64 bytes against the 28 reserved ones of LTE, which makes the block
        // 36 bytes longer: 868 instead of 832.
        TWifiSettings wifi;
        // The checksum covers 864 bytes with two channels and 880 with three.
        uint32_t crc;
    };

    using Lite2 = TLite<2>;
    using Lite3 = TLite<3>;
    using Rs2 = TRs<2>;
    using Rs3 = TRs<3>;
    using Lte2 = TLte<2>;
    using Lte3 = TLte<3>;
    using Wifi2 = TWifi<2>;
    using Wifi3 = TWifi<3>;
};
#pragma pack(pop)

static_assert(sizeof(TQivSettingsBlock::TPing) == 8, "ping field size");
// Under one-byte packing the struct alone would have alignment 1; alignas(4) raises it to 4.
static_assert(alignof(TQivSettingsBlock::TPing) == 4, "TPing: its 32-bit fields are read in place");

// The sum is 152 for the store, 2 x 16 for the channels and 4 for the trailer. At two bytes per
// register, the block spans 94 registers, 2000 to 2093.
static_assert(sizeof(TQivSettingsBlock::Lite2) == 188, "no-interface block, two channels");
static_assert(alignof(TQivSettingsBlock::Lite2) == 4, "Lite2: its 32-bit fields are read in place");
static_assert(sizeof(TQivSettingsBlock::Lite3) == 204, "no-interface block, three channels");
static_assert(alignof(TQivSettingsBlock::Lite3) == 4, "Lite3: its 32-bit fields are read in place");
static_assert(offsetof(TQivSettingsBlock::Lite2, violation) == 152, "Lite2 layout");
static_assert(offsetof(TQivSettingsBlock::Lite2, crc) == 184, "Lite2 layout");
static_assert(offsetof(TQivSettingsBlock::Lite3, violation) == 152, "Lite3 layout");
static_assert(offsetof(TQivSettingsBlock::Lite3, crc) == 200, "Lite3 layout");

// Here the sum is 152 + 32 + 20 + 4 = 208, the Modbus record being the only addition to the plain
// block.
static_assert(sizeof(TQivSettingsBlock::Rs2) == 208, "RS-485 block, two channels");
static_assert(alignof(TQivSettingsBlock::Rs2) == 4, "Rs2: its 32-bit fields are read in place");
static_assert(sizeof(TQivSettingsBlock::Rs3) == 224, "RS-485 block, three channels");
static_assert(alignof(TQivSettingsBlock::Rs3) == 4, "Rs3: its 32-bit fields are read in place");
static_assert(offsetof(TQivSettingsBlock::Rs2, violation) == 152, "Rs2 layout");
static_assert(offsetof(TQivSettingsBlock::Rs2, mbrtu) == 184, "Rs2 layout");
static_assert(offsetof(TQivSettingsBlock::Rs2, crc) == 204, "Rs2 layout");
static_assert(offsetof(TQivSettingsBlock::Rs3, violation) == 152, "Rs3 layout");
static_assert(offsetof(TQivSettingsBlock::Rs3, mbrtu) == 200, "Rs3 layout");
static_assert(offsetof(TQivSettingsBlock::Rs3, crc) == 220, "Rs3 layout");

// The sum is 152 + 32 + 260 + 304 + 44 + 8 + 28 + 4 = 832, in field order.
static_assert(sizeof(TQivSettingsBlock::Lte2) == 832, "LTE block, two channels");
static_assert(alignof(TQivSettingsBlock::Lte2) == 4, "Lte2: its 32-bit fields are read in place");
static_assert(sizeof(TQivSettingsBlock::Lte3) == 848, "LTE block, three channels");
static_assert(alignof(TQivSettingsBlock::Lte3) == 4, "Lte3: its 32-bit fields are read in place");
static_assert(offsetof(TQivSettingsBlock::Lte2, violation) == 152, "Lte2 layout");
static_assert(offsetof(TQivSettingsBlock::Lte2, publish) == 184, "Lte2 layout");
static_assert(offsetof(TQivSettingsBlock::Lte2, broker) == 444, "Lte2 layout");
static_assert(offsetof(TQivSettingsBlock::Lte2, ntp) == 748, "Lte2 layout");
static_assert(offsetof(TQivSettingsBlock::Lte2, ping) == 792, "Lte2 layout");
static_assert(offsetof(TQivSettingsBlock::Lte2, reserved) == 800, "Lte2 layout");
static_assert(offsetof(TQivSettingsBlock::Lte2, crc) == 828, "Lte2 layout");
static_assert(offsetof(TQivSettingsBlock::Lte3, violation) == 152, "Lte3 layout");
// From here on each offset is the two-channel one plus 16: 184 becomes 200, 444 becomes 460, and
// so on to the trailer.
static_assert(offsetof(TQivSettingsBlock::Lte3, publish) == 200, "Lte3 layout");
static_assert(offsetof(TQivSettingsBlock::Lte3, broker) == 460, "Lte3 layout");
static_assert(offsetof(TQivSettingsBlock::Lte3, ntp) == 764, "Lte3 layout");
static_assert(offsetof(TQivSettingsBlock::Lte3, ping) == 808, "Lte3 layout");
static_assert(offsetof(TQivSettingsBlock::Lte3, reserved) == 816, "Lte3 layout");
static_assert(offsetof(TQivSettingsBlock::Lte3, crc) == 844, "Lte3 layout");

// Up to the ping field the offsets equal those of the LTE block; only the tail differs.
static_assert(sizeof(TQivSettingsBlock::Wifi2) == 868, "Wi-Fi block, two channels");
static_assert(alignof(TQivSettingsBlock::Wifi2) == 4, "Wifi2: its 32-bit fields are read in place");
static_assert(sizeof(TQivSettingsBlock::Wifi3) == 884, "Wi-Fi block, three channels");
static_assert(alignof(TQivSettingsBlock::Wifi3) == 4, "Wifi3: its 32-bit fields are read in place");
static_assert(offsetof(TQivSettingsBlock::Wifi2, violation) == 152, "Wifi2 layout");
static_assert(offsetof(TQivSettingsBlock::Wifi2, publish) == 184, "Wifi2 layout");
static_assert(offsetof(TQivSettingsBlock::Wifi2, broker) == 444, "Wifi2 layout");
static_assert(offsetof(TQivSettingsBlock::Wifi2, ntp) == 748, "Wifi2 layout");
static_assert(offsetof(TQivSettingsBlock::Wifi2, ping) == 792, "Wifi2 layout");
static_assert(offsetof(TQivSettingsBlock::Wifi2, wifi) == 800, "Wifi2 layout");
static_assert(offsetof(TQivSettingsBlock::Wifi2, crc) == 864, "Wifi2 layout");
static_assert(offsetof(TQivSettingsBlock::Wifi3, violation) == 152, "Wifi3 layout");
static_assert(offsetof(TQivSettingsBlock::Wifi3, publish) == 200, "Wifi3 layout");
static_assert(offsetof(TQivSettingsBlock::Wifi3, broker) == 460, "Wifi3 layout");
static_assert(offsetof(TQivSettingsBlock::Wifi3, ntp) == 764, "Wifi3 layout");
static_assert(offsetof(TQivSettingsBlock::Wifi3, ping) == 808, "Wifi3 layout");
static_assert(offsetof(TQivSettingsBlock::Wifi3, wifi) == 816, "Wifi3 layout");
static_assert(offsetof(TQivSettingsBlock::Wifi3, crc) == 880, "Wifi3 layout");

// Blocks are cleared and transferred as raw bytes, which is valid only while they stay trivially
// copyable. A record that gained a virtual function or an owning member such as a QString would
// fail here.
static_assert(std::is_trivially_copyable_v<TQivSettingsBlock::Lite2>, "a block is a memory image");
static_assert(std::is_trivially_copyable_v<TQivSettingsBlock::Lite3>, "a block is a memory image");
static_assert(std::is_trivially_copyable_v<TQivSettingsBlock::Rs2>, "a block is a memory image");
static_assert(std::is_trivially_copyable_v<TQivSettingsBlock::Rs3>, "a block is a memory image");
static_assert(std::is_trivially_copyable_v<TQivSettingsBlock::Lte2>, "a block is a memory image");
static_assert(std::is_trivially_copyable_v<TQivSettingsBlock::Lte3>, "a block is a memory image");
static_assert(std::is_trivially_copyable_v<TQivSettingsBlock::Wifi2>, "a block is a memory image");
static_assert(std::is_trivially_copyable_v<TQivSettingsBlock::Wifi3>, "a block is a memory image");

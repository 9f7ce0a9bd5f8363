#pragma once

#include <cstddef>
#include <cstdint>

// Link state of a networked instrument's modem or Wi-Fi module: holding
// registers 1900..1927 as the Modbus client lands them in memory (each
// 32-bit value native, texts in the byte order they lie in after the
// transfer). A Bluetooth gateway reads a longer image from the same
// register whose first 56 bytes have this layout.
#pragma pack(push, 1)
struct alignas(4) TQivLinkStatus
{
    // Bit fields of `status`.
    static constexpr uint32_t ModemStateShift = 0;   // 2 bits: index into the state texts
    static constexpr uint32_t ModemErrorShift = 2;   // 9 bits: 511 = no code
    static constexpr uint32_t LinkShift = 11;        // 2 bits: 2 = connected
    static constexpr uint32_t MqttInitShift = 13;    // 2 bits: odd = failure
    static constexpr uint32_t MqttPublishShift = 15; // 2 bits: odd = failure
    static constexpr uint32_t MqttErrorShift = 17;   // 7 bits: 127 = no code
    static constexpr uint32_t NtpShift = 24;         // 2 bits
    static constexpr uint32_t IcmpShift = 26;        // 2 bits

    static constexpr uint32_t TwoBits = 0x3;
    static constexpr uint32_t NoModemError = 0x1FF;
    static constexpr uint32_t NoMqttError = 0x7F;
    static constexpr uint32_t NotApplicable = 2; // value of a 2-bit state field
    static constexpr uint32_t Connected = 2;     // value of the link field

    uint32_t status;    // registers 1902-1903
    uint32_t wifiError; // registers 1904-1905: 2 wrong password, 3 network not found
    uint32_t word3;     // registers 1906-1907, not read
};

struct alignas(4) TQivLinkState
{
    // Width of each text field; the Wi-Fi MAC takes the place of both LTE
    // fields.
    static constexpr int ImeiWidth = 16;
    static constexpr int IccidWidth = 24;
    static constexpr int MacWidth = 40;

    uint32_t word0;        // registers 1900-1901
    TQivLinkStatus status; // registers 1902-1907
    // LTE: IMEI (16 bytes) then ICCID (24 bytes); Wi-Fi: MAC (40 bytes).
    // Each a NUL-terminated UTF-8 text that may fill its field.
    char texts[40];        // registers 1908-1927
};
#pragma pack(pop)

static_assert(sizeof(TQivLinkStatus) == 12, "TQivLinkStatus is registers 1902..1907");
static_assert(alignof(TQivLinkStatus) == 4, "TQivLinkStatus: its 32-bit fields are read in place");
static_assert(sizeof(TQivLinkState) == 56, "TQivLinkState is the image of holding registers 1900..1927");
static_assert(alignof(TQivLinkState) == 4, "TQivLinkState: its 32-bit fields are read in place");
static_assert(offsetof(TQivLinkState, word0) == 0, "TQivLinkState layout");
static_assert(offsetof(TQivLinkState, status) == 4, "TQivLinkState layout");
static_assert(offsetof(TQivLinkState, status) + offsetof(TQivLinkStatus, wifiError) == 8, "TQivLinkState layout");
static_assert(offsetof(TQivLinkState, texts) == 16, "TQivLinkState layout");
static_assert(TQivLinkState::ImeiWidth + TQivLinkState::IccidWidth == TQivLinkState::MacWidth,
              "the MAC spans both LTE fields");

#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Connection to the MQTT broker.
#pragma pack(push, 1)
struct alignas(4) TBrokerSettings
{
    // Bits of `flags`; the others are kept as read.
    static constexpr uint8_t FLAG_QOS1 = 0x01;          // set: QoS=1, clear: QoS=0
    static constexpr uint8_t FLAG_SKIP_ON_ERROR = 0x04; // set: publish nothing when a request fails
    static constexpr uint8_t FLAG_ADDRESS_IN_TOPIC = 0x08;

    uint8_t flags;
    uint8_t reserved[3];    // zero, never edited
    char host[32];          // Windows-1251
    uint32_t port;
    char clientId[64];
    char login[64];
    char password[64];
    uint32_t publishPeriod; // minutes
    uint32_t keepAlive;     // seconds
    char objectName[64];

    // Factory values: the configured cloud broker host and default password,
    // port 1883, client "client", login "username", QoS=1 and the address
    // appended to the topic, every minute, keep-alive 15 s.
    TBrokerSettings();

    // The factory values for an instrument that holds `held`: while no cloud
    // broker host is configured, the host stays the one the instrument
    // holds, byte for byte, since the cloud form hides the host and a reset
    // must not leave an instrument without the broker it reaches.
    static TBrokerSettings FactoryFor(const TBrokerSettings& held);
};
#pragma pack(pop)

static_assert(sizeof(TBrokerSettings) == 304, "TBrokerSettings size");
static_assert(alignof(TBrokerSettings) == 4, "TBrokerSettings: its 32-bit fields are read in place");
static_assert(offsetof(TBrokerSettings, flags) == 0, "TBrokerSettings layout");
static_assert(offsetof(TBrokerSettings, reserved) == 1, "TBrokerSettings layout");
static_assert(offsetof(TBrokerSettings, host) == 4, "TBrokerSettings layout");
static_assert(offsetof(TBrokerSettings, port) == 36, "TBrokerSettings layout");
static_assert(offsetof(TBrokerSettings, clientId) == 40, "TBrokerSettings layout");
static_assert(offsetof(TBrokerSettings, login) == 104, "TBrokerSettings layout");
static_assert(offsetof(TBrokerSettings, password) == 168, "TBrokerSettings layout");
static_assert(offsetof(TBrokerSettings, publishPeriod) == 232, "TBrokerSettings layout");
static_assert(offsetof(TBrokerSettings, keepAlive) == 236, "TBrokerSettings layout");
static_assert(offsetof(TBrokerSettings, objectName) == 240, "TBrokerSettings layout");
static_assert(std::is_trivially_copyable_v<TBrokerSettings>, "TBrokerSettings is a memory image");

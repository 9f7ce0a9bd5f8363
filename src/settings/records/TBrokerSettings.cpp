/*
 * Builds the factory broker record from fixed values and the system defaults. The record is zeroed
 * first, so the reserved bytes, the object name and the unused tail of each text are zero.
 */
#include "settings/records/TBrokerSettings.h"

#include <algorithm>
#include <cstring>

#include "settings/TSystemDefaults.h"

namespace {

template <size_t N>
void PutText(char (&field)[N], const QByteArray& text)
{
    // Writes no terminator, so the field must already be zero. A 40-byte host keeps its first 31
    // bytes in host[32], and the last byte stays NUL.
    std::memcpy(field, text.constData(), std::min(size_t(text.size()), N - 1));
}

} // namespace

TBrokerSettings::TBrokerSettings()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    const TSystemDefaults& defaults = TSystemDefaults::Instance();
    PutText(host, defaults.BrokerHostBytes());
    port = 1883;
    PutText(clientId, QByteArrayLiteral("client"));
    PutText(login, QByteArrayLiteral("username"));
    PutText(password, defaults.MqttPasswordBytes());
    flags = FLAG_QOS1 | FLAG_ADDRESS_IN_TOPIC;
    publishPeriod = 1;
    keepAlive = 15;
}

TBrokerSettings TBrokerSettings::FactoryFor(const TBrokerSettings& held)
{
    TBrokerSettings factory;
    if (TSystemDefaults::Instance().BrokerHostBytes().isEmpty())
        std::memcpy(factory.host, held.host, sizeof factory.host);
    return factory;
}

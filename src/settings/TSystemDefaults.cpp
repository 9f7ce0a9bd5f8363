#include "settings/TSystemDefaults.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

#include "settings/Cp1251.h"
#include "settings/TDefaultsFile.h"
#include "settings/records/TBrokerSettings.h"
#include "settings/records/TNtpSettings.h"

const char* const TSystemDefaults::ShippedNtpServer = "pool.ntp.org";
// None: a cloud broker the program does not know must never reach an
// instrument, so the host comes from "defaults.ini" or is left as it is.
const char* const TSystemDefaults::ShippedBrokerHost = "";
const char* const TSystemDefaults::ShippedMqttPassword = "kettlemarble";

namespace {

constexpr int kHostWidth = int(sizeof(TNtpSettings::server));
constexpr int kBrokerHostWidth = int(sizeof(TBrokerSettings::host));
constexpr int kPasswordWidth = int(sizeof(TBrokerSettings::password));

// The Windows-1251 form of `text` when it fits a field of `width` bytes with
// its NUL; an empty array otherwise. `ok` tells which.
QByteArray FieldBytes(const QString& text, int width, bool& ok)
{
    std::unique_ptr<char[]> bytes(new char[size_t(text.size()) + 1]);
    ok = Utf8ToCp1251(bytes.get(), text.toUtf8().constData());
    QByteArray result(bytes.get());
    ok = ok && result.size() < width;
    return ok ? result : QByteArray();
}

bool HasControlCharacter(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

bool HasSpace(const QString& text)
{
    for (QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

// Reads one key of the [Defaults] group into its record field's form.
void Override(const TDefaultsFile& file, const char* key, int width, bool isHost, QByteArray& target)
{
    const std::optional<QString> text = file.Text("Defaults", key);
    if (!text)
        return;
    bool ok = !HasControlCharacter(*text);
    if (isHost)
        ok = ok && !HasSpace(*text);
    QByteArray bytes;
    if (ok)
        bytes = FieldBytes(*text, width, ok);
    if (!ok) {
        TDefaultsFile::Ignore(key, QByteArray("does not fit its field (at most ") + QByteArray::number(width - 1)
                                       + " Windows-1251 characters" + (isHost ? ", no spaces)" : ")"));
        return;
    }
    target = bytes;
}

} // namespace

TSystemDefaults TSystemDefaults::Shipped()
{
    TSystemDefaults d;
    d.ntpServer = QByteArray(ShippedNtpServer);
    d.brokerHost = QByteArray(ShippedBrokerHost);
    d.mqttPassword = QByteArray(ShippedMqttPassword);
    return d;
}

TSystemDefaults TSystemDefaults::Load(const QString& iniPath)
{
    TSystemDefaults d = Shipped();
    const TDefaultsFile file(iniPath);
    Override(file, "NtpServer", kHostWidth, true, d.ntpServer);
    Override(file, "BrokerHost", kBrokerHostWidth, true, d.brokerHost);
    Override(file, "MqttPassword", kPasswordWidth, false, d.mqttPassword);
    return d;
}

namespace {

std::optional<TSystemDefaults>& InUse()
{
    static std::optional<TSystemDefaults> values;
    return values;
}

} // namespace

const TSystemDefaults& TSystemDefaults::Instance()
{
    // The executable's folder is known only once the application object
    // exists; before that the shipped values serve without being cached.
    if (QCoreApplication::instance() == nullptr) {
        static const TSystemDefaults shipped = Shipped();
        return shipped;
    }
    std::optional<TSystemDefaults>& inUse = InUse();
    if (!inUse)
        inUse = Load(TDefaultsFile::Path());
    return *inUse;
}

void TSystemDefaults::PutInUse(const TSystemDefaults& values)
{
    InUse() = values;
}

QString TSystemDefaults::NtpServer() const
{
    return Cp1251ToString(ntpServer.constData(), int(ntpServer.size()));
}

QString TSystemDefaults::BrokerHost() const
{
    return Cp1251ToString(brokerHost.constData(), int(brokerHost.size()));
}

QString TSystemDefaults::MqttPassword() const
{
    return Cp1251ToString(mqttPassword.constData(), int(mqttPassword.size()));
}

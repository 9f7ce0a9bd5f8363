#include "settings/TSystemDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QSettings>
#include <QStringDecoder>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

#include "settings/Cp1251.h"
#include "settings/records/TBrokerSettings.h"
#include "settings/records/TNtpSettings.h"

const char* const TSystemDefaults::ShippedNtpServer = "pool.ntp.org";
// None: a cloud broker the program does not know must never reach an
// instrument, so the host comes from "defaults.ini" or is left as it is.
const char* const TSystemDefaults::ShippedBrokerHost = "";
const char* const TSystemDefaults::ShippedMqttPassword = "kettlemarble";
const char* const TSystemDefaults::FileName = "defaults.ini";

namespace {

Q_LOGGING_CATEGORY(lcDefaults, "configurator.defaults")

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

// The keys ("group/key") whose line in the file is not UTF-8. QSettings
// drops an incomplete sequence at the end of a value without a trace, so
// the lines are checked as they lie in the file.
QSet<QString> KeysNotDecoding(const QString& iniPath)
{
    QSet<QString> keys;
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    QString group;
    QString key;
    bool continued = false;   // the line before ended in a backslash
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!continued) {
            const qsizetype equals = line.indexOf('=');
            if (line.startsWith('[')) {
                group = QString::fromUtf8(line.mid(1, line.indexOf(']') - 1)).trimmed();
                key.clear();
            } else if (line.startsWith(';') || line.startsWith('#')) {
                key.clear();
            } else if (equals > 0) {
                key = QString::fromUtf8(line.left(equals)).trimmed();
            }
        }
        continued = line.endsWith('\\');
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode() only describes the work: converting its result to a
        // QString is what runs the decoder and sets hasError().
        const QString decoded = decoder.decode(line);
        if (decoder.hasError() && !key.isEmpty())
            keys.insert(group + QLatin1Char('/') + key);
    }
    return keys;
}

// Reads one key. Values are never logged: the password is among them.
void Override(QSettings& ini, const QSet<QString>& notDecoding, const char* key, int width, bool isHost,
              QByteArray& target)
{
    const QString fullKey = QStringLiteral("Defaults/") + QLatin1String(key);
    if (!ini.contains(fullKey))
        return;
    if (notDecoding.contains(fullKey)) {
        qCWarning(lcDefaults, "%s in %s is not UTF-8; the shipped value is used", key, TSystemDefaults::FileName);
        return;
    }
    const QVariant value = ini.value(fullKey);
    if (value.userType() != QMetaType::QString) {
        // An unquoted comma makes QSettings return a list.
        qCWarning(lcDefaults, "%s in %s is not a single text (quote it); the shipped value is used",
                  key, TSystemDefaults::FileName);
        return;
    }
    const QString text = value.toString();
    if (text.isEmpty()) {
        qCWarning(lcDefaults, "%s in %s is empty; the shipped value is used", key, TSystemDefaults::FileName);
        return;
    }
    bool ok = !HasControlCharacter(text);
    if (isHost)
        ok = ok && !HasSpace(text);
    QByteArray bytes;
    if (ok)
        bytes = FieldBytes(text, width, ok);
    if (!ok) {
        qCWarning(lcDefaults,
                  "%s in %s does not fit its field (at most %d Windows-1251 characters%s); "
                  "the shipped value is used",
                  key, TSystemDefaults::FileName, width - 1, isHost ? ", no spaces" : "");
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
    if (iniPath.isEmpty() || !QFileInfo(iniPath).isFile())
        return d;
    QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        qCWarning(lcDefaults, "%s cannot be read; the shipped values are used", FileName);
        return d;
    }
    const QSet<QString> notDecoding = KeysNotDecoding(iniPath);
    Override(ini, notDecoding, "NtpServer", kHostWidth, true, d.ntpServer);
    Override(ini, notDecoding, "BrokerHost", kBrokerHostWidth, true, d.brokerHost);
    Override(ini, notDecoding, "MqttPassword", kPasswordWidth, false, d.mqttPassword);
    return d;
}

QString TSystemDefaults::FilePath()
{
    if (QCoreApplication::instance() == nullptr)
        return QString();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(FileName));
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
        inUse = Load(FilePath());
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

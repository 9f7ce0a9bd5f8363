#include "settings/TDefaultsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QStringDecoder>
#include <QVariant>


namespace {

Q_LOGGING_CATEGORY(lcDefaults, "configurator.defaults")

// QSettings drops an incomplete sequence at the end of a value without a
// trace, and turns a stray byte into U+FFFD, so the lines are checked as
// they lie in the file.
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

} // namespace

const char* const TDefaultsFile::FileName = "defaults.ini";

QString TDefaultsFile::Path()
{
    if (QCoreApplication::instance() == nullptr)
        return QString();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(FileName));
}

TDefaultsFile::TDefaultsFile(const QString& iniPath)
{
    if (iniPath.isEmpty() || !QFileInfo(iniPath).isFile())
        return;
    auto settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
    if (settings->status() != QSettings::NoError) {
        qCWarning(lcDefaults, "%s cannot be read; the shipped values are used", TDefaultsFile::FileName);
        return;
    }
    ini = std::move(settings);
    notDecoding = KeysNotDecoding(iniPath);
}

TDefaultsFile::~TDefaultsFile() = default;

std::optional<QString> TDefaultsFile::Text(const char* group, const char* key) const
{
    const QString fullKey = QLatin1String(group) + QLatin1Char('/') + QLatin1String(key);
    if (!ini || !ini->contains(fullKey))
        return std::nullopt;
    if (notDecoding.contains(fullKey)) {
        Ignore(key, "is not UTF-8");
        return std::nullopt;
    }
    const QVariant value = ini->value(fullKey);
    if (value.userType() != QMetaType::QString) {
        // An unquoted comma makes QSettings return a list.
        Ignore(key, "is not a single text (quote it)");
        return std::nullopt;
    }
    QString text = value.toString();
    if (text.isEmpty()) {
        Ignore(key, "is empty");
        return std::nullopt;
    }
    return text;
}

void TDefaultsFile::Ignore(const char* key, const QByteArray& reason)
{
    qCWarning(lcDefaults, "%s in %s %s; the shipped value is used", key, TDefaultsFile::FileName,
              reason.constData());
}

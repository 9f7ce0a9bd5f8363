#include "settings/map/TMapViewSettings.h"

#include "settings/TSystemDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QUrl>

const char* const TMapViewSettings::ShippedTileHost = "https://tile.openstreetmap.org/";

namespace {

struct TValues
{
    bool loaded = false;
    QString tileHost;
    QString userAgent;
};

QMutex mutex;

TValues& Values()
{
    static TValues values;
    return values;
}

// The shipped values, overridden by the defaults file once the application
// object exists (its folder is known only then).
void LoadOnce(TValues& values)
{
    if (values.loaded)
        return;
    values.tileHost = QString::fromLatin1(TMapViewSettings::ShippedTileHost);
    values.userAgent = TMapViewSettings::ShippedUserAgent();
    if (QCoreApplication::instance() == nullptr)
        return;
    values.loaded = true;

    const QString path = TSystemDefaults::FilePath();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QSettings ini(path, QSettings::IniFormat);
    const QVariant host = ini.value(QStringLiteral("Map/TileHost"));
    if (host.typeId() == QMetaType::QString && TMapViewSettings::IsUsableTileHost(host.toString()))
        values.tileHost = host.toString();
    const QVariant agent = ini.value(QStringLiteral("Map/UserAgent"));
    if (agent.typeId() == QMetaType::QString && TMapViewSettings::IsUsableUserAgent(agent.toString()))
        values.userAgent = agent.toString().trimmed();
}

} // namespace

TMapViewSettings::TMapViewSettings(QObject* parent) : QObject(parent)
{
}

QString TMapViewSettings::ShippedUserAgent()
{
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("Configurator/%1").arg(version.isEmpty() ? QStringLiteral("2") : version);
}

QString TMapViewSettings::TileHost()
{
    QMutexLocker lock(&mutex);
    TValues& values = Values();
    LoadOnce(values);
    return values.tileHost;
}

QString TMapViewSettings::UserAgent()
{
    QMutexLocker lock(&mutex);
    TValues& values = Values();
    LoadOnce(values);
    return values.userAgent;
}

void TMapViewSettings::SetTileHost(const QString& host)
{
    QMutexLocker lock(&mutex);
    TValues& values = Values();
    LoadOnce(values);
    values.loaded = true;
    values.tileHost = host;
}

void TMapViewSettings::SetUserAgent(const QString& agent)
{
    QMutexLocker lock(&mutex);
    TValues& values = Values();
    LoadOnce(values);
    values.loaded = true;
    values.userAgent = agent;
}

bool TMapViewSettings::IsUsableTileHost(const QString& host)
{
    const QUrl url(host, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool TMapViewSettings::IsUsableUserAgent(const QString& agent)
{
    if (agent.trimmed().isEmpty())
        return false;
    // It goes into a request header line as it is.
    for (const QChar c : agent) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            return false;
    }
    return true;
}

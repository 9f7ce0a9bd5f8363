/*
 * Supplies the tile host and user agent that maps use, combining built-in values with overrides
 * from the defaults file. One process-wide pair of values sits behind a mutex; the static getters
 * and setters lock it, call LoadOnce and then read or replace a value. Nothing signals a
 * replacement, so code that has already read a value keeps its old copy.
 */
#include "settings/map/TMapViewSettings.h"

#include "settings/TDefaultsFile.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

#include <optional>

const char* const TMapViewSettings::ShippedTileHost = "https://tile.openstreetmap.org/";

namespace {

struct TInUse
{
    bool loaded = false;
    TMapViewSettings::TValues values;
};

QMutex mutex;

TInUse& InUse()
{
    static TInUse inUse;
    return inUse;
}

// The shipped values, overridden by the defaults file once the application
// object exists (its folder is known only then).
void LoadOnce(TInUse& inUse)
{
    if (inUse.loaded)
        return;
    // Without an application object the flag stays false, so the next call loads again and can
    // pick up the file.
    if (QCoreApplication::instance() == nullptr) {
        inUse.values = TMapViewSettings::Load(QString());
        return;
    }
    inUse.loaded = true;
    inUse.values = TMapViewSettings::Load(TDefaultsFile::Path());
}

} // namespace

TMapViewSettings::TValues TMapViewSettings::Load(const QString& iniPath)
{
    TValues values;
    values.tileHost = QString::fromLatin1(ShippedTileHost);
    values.userAgent = ShippedUserAgent();
    const TDefaultsFile file(iniPath);
    if (const std::optional<QString> host = file.Text("Map", "TileHost")) {
        if (IsUsableTileHost(*host))
            values.tileHost = *host;
        else
            TDefaultsFile::Ignore("TileHost", "is not an http or https address with a host name");
    }
    if (const std::optional<QString> agent = file.Text("Map", "UserAgent")) {
        if (IsUsableUserAgent(*agent))
            values.userAgent = agent->trimmed();
        else
            TDefaultsFile::Ignore("UserAgent", "is blank or not printable ASCII");
    }
    return values;
}

TMapViewSettings::TMapViewSettings(QObject* parent) : QObject(parent)
{
}

QString TMapViewSettings::ShippedUserAgent()
{
    // Once loading is done, a later change of the application version no longer reaches the values
    // in use.
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("Configurator/%1").arg(version.isEmpty() ? QStringLiteral("2") : version);
}

QString TMapViewSettings::TileHost()
{
    QMutexLocker lock(&mutex);
    TInUse& inUse = InUse();
    LoadOnce(inUse);
    return inUse.values.tileHost;
}

QString TMapViewSettings::UserAgent()
{
    QMutexLocker lock(&mutex);
    TInUse& inUse = InUse();
    LoadOnce(inUse);
    return inUse.values.userAgent;
}

void TMapViewSettings::SetTileHost(const QString& host)
{
    QMutexLocker lock(&mutex);
    TInUse& inUse = InUse();
    LoadOnce(inUse);
    // Needed when no application object exists yet: LoadOnce then leaves the flag clear, and the
    // next call would overwrite the host just set.
    inUse.loaded = true;
    inUse.values.tileHost = host;
}

void TMapViewSettings::SetUserAgent(const QString& agent)
{
    QMutexLocker lock(&mutex);
    TInUse& inUse = InUse();
    LoadOnce(inUse);
    inUse.loaded = true;
    inUse.values.userAgent = agent;
}

bool TMapViewSettings::IsUsableTileHost(const QString& host)
{
    const QUrl url(host, QUrl::StrictMode);
    // TileUrl appends the tile path to this text, so a query or fragment would swallow it.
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
        // The untrimmed text is checked, so a tab or line break at either end is refused, while
        // outer spaces pass and Load trims them.
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            return false;
    }
    return true;
}

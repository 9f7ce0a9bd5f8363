#pragma once

#include <QObject>
#include <QString>

// Where the map view fetches its tiles and how it names itself to the tile
// server. The shipped values may be overridden in the [Map] section of the
// program's defaults file:
//
//   [Map]
//   TileHost=https://tile.openstreetmap.org/
//   UserAgent=...
//
// A value is checked as every value of that file is (empty or not UTF-8:
// ignored with a warning); a tile host that is not an http or https address
// with a host name, or a user agent that is not printable ASCII, is ignored
// the same way. The shipped value then stays. An empty tile host, set from
// code, fetches no tiles at all.
//
// The map's QML reads the values through the "MapSettings" singleton.
class TMapViewSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString tileHost READ TileHost CONSTANT)
    Q_PROPERTY(QString userAgent READ UserAgent CONSTANT)

public:
    static const char* const ShippedTileHost;

    explicit TMapViewSettings(QObject* parent = nullptr);

    static QString ShippedUserAgent();

    struct TValues
    {
        QString tileHost;
        QString userAgent;
    };
    // The shipped values overridden by the [Map] section of the file at
    // `iniPath`, if it exists.
    static TValues Load(const QString& iniPath);

    // The values in use.
    static QString TileHost();
    static QString UserAgent();

    // Replace the values in use for maps created from now on.
    static void SetTileHost(const QString& host);
    static void SetUserAgent(const QString& agent);

    // Whether `host` can serve as a tile host: an http or https address with
    // a host name, no query and no fragment.
    static bool IsUsableTileHost(const QString& host);
    // Whether `agent` can go into a request header: printable ASCII, not blank.
    static bool IsUsableUserAgent(const QString& agent);
};

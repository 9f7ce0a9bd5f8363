#pragma once

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>

class QNetworkAccessManager;
class QNetworkReply;

// A slippy map drawn from 256-pixel tiles of an OpenStreetMap-style tile
// server ("<host><zoom>/<x>/<y>.png"), centred on a position, for QML as
// "TileMap" of the module "Configurator.Map".
//
// A new centre is reached by a short animated move; the marker, a red dot
// with a white rim, stays on its own position meanwhile. Tiles are fetched
// only for what has been drawn, once the view has stayed still for a moment,
// so an animated move does not fetch every tile it passes over. A tile that
// fails to arrive or to decode is drawn as an empty square and asked for
// again once it is still wanted after a delay that doubles with each
// failure, so a passing fault leaves no hole and a lasting one does not
// have the tile host asked again and again.
class TTileMapItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString tileHost READ TileHost WRITE SetTileHost NOTIFY tileHostChanged)
    Q_PROPERTY(QString userAgent READ UserAgent WRITE SetUserAgent NOTIFY userAgentChanged)
    Q_PROPERTY(int zoomLevel READ ZoomLevel WRITE SetZoomLevel NOTIFY zoomLevelChanged)
    Q_PROPERTY(double centerLatitude READ CenterLatitude WRITE SetCenterLatitude NOTIFY centerChanged)
    Q_PROPERTY(double centerLongitude READ CenterLongitude WRITE SetCenterLongitude NOTIFY centerChanged)
    Q_PROPERTY(double markerLatitude READ MarkerLatitude WRITE SetMarkerLatitude NOTIFY markerChanged)
    Q_PROPERTY(double markerLongitude READ MarkerLongitude WRITE SetMarkerLongitude NOTIFY markerChanged)
    Q_PROPERTY(int moveDuration READ MoveDuration WRITE SetMoveDuration NOTIFY moveDurationChanged)

public:
    static constexpr int TileSize = 256;
    static constexpr int MaxZoom = 19;
    // Mercator tiles end short of the poles.
    static constexpr double MaxLatitude = 85.0511287798;
    // Largest tile answer accepted.
    static constexpr qint64 MaxTileBytes = 1 << 20;
    // How long the view stays still before its missing tiles are fetched.
    static constexpr int SettleMs = 150;
    // The wait before a failed tile is asked for again: the first, doubled
    // after each further failure, up to the longest.
    static constexpr int FirstRetryMs = 5000;
    static constexpr int MaxRetryMs = 5 * 60 * 1000;

    explicit TTileMapItem(QQuickItem* parent = nullptr);
    ~TTileMapItem() override;

    // Makes "TileMap" and the "MapSettings" singleton known to QML; safe to
    // call more than once.
    static void RegisterQmlTypes();

    QString TileHost() const { return tileHost; }
    void SetTileHost(const QString& host);
    QString UserAgent() const { return userAgent; }
    void SetUserAgent(const QString& agent);
    int ZoomLevel() const { return zoom; }
    void SetZoomLevel(int level);
    double CenterLatitude() const { return centerLat; }
    void SetCenterLatitude(double latitude);
    double CenterLongitude() const { return centerLon; }
    void SetCenterLongitude(double longitude);
    double MarkerLatitude() const { return markerLat; }
    void SetMarkerLatitude(double latitude);
    double MarkerLongitude() const { return markerLon; }
    void SetMarkerLongitude(double longitude);
    // Milliseconds a move to a new centre takes; 0 jumps.
    int MoveDuration() const { return moveDuration; }
    void SetMoveDuration(int ms);
    // The centre drawn now, on its way to the one set: (longitude, latitude).
    QPointF ViewCenter() const { return viewCenter; }
    // Where the marker's position lies in the item, in item pixels.
    QPointF MarkerPosition() const;

    static constexpr int MarkerDiameter = 16;

    // World pixel of a position at a zoom level (0,0 = north-west corner).
    static QPointF WorldPixel(double latitude, double longitude, int zoom);
    // The address of one tile, or an empty URL when the host cannot serve.
    static QUrl TileUrl(const QString& host, int zoom, int x, int y);

    // The wait after the `failures`-th failure of a tile in a row (1, 2, ...).
    static int RetryDelay(int failures, int firstMs, int maxMs);
    // Replaces FirstRetryMs and MaxRetryMs for this map.
    void SetRetryDelays(int firstMs, int maxMs);
    // Missing tiles wait for the view to stand still before they are asked
    // for.
    bool IsFetchPutOff() const { return settleTimer.isActive(); }

    void paint(QPainter* painter) override;

signals:
    void tileHostChanged();
    void userAgentChanged();
    void zoomLevelChanged();
    void centerChanged();
    void markerChanged();
    void moveDurationChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    struct TTileKey
    {
        int zoom;
        int x;
        int y;
        bool operator==(const TTileKey& o) const { return zoom == o.zoom && x == o.x && y == o.y; }
    };
    friend size_t qHash(const TTileKey& key, size_t seed) { return qHashMulti(seed, key.zoom, key.x, key.y); }

    struct TFailure
    {
        int count = 0;        // failures in a row
        qint64 retryAt = 0;   // on `clock`
    };

    void MoveToCenter();
    void FetchMissingTiles();
    void TileArrived(QNetworkReply* reply, TTileKey key);
    void TileFailed(const TTileKey& key);
    // Whether a failed tile is still to wait before it is asked for again.
    bool AwaitsRetry(const TTileKey& key) const;
    // Wakes the map when the next wanted tile's retry falls due.
    void ScheduleRetry();
    void ForgetTiles();

    QString tileHost;
    QString userAgent;
    int zoom = 14;
    double centerLat = 0.0;
    double centerLon = 0.0;
    double markerLat = 0.0;
    double markerLon = 0.0;
    int moveDuration = 0;
    QPointF viewCenter;   // (longitude, latitude) drawn now
    bool drawnOnce = false;
    QVariantAnimation move;

    QNetworkAccessManager* network;
    QTimer settleTimer;
    QCache<TTileKey, QImage> tiles;
    QHash<TTileKey, QNetworkReply*> pending;
    QHash<TTileKey, TFailure> failed;
    QList<TTileKey> wanted; // tiles of the view drawn last
    QElapsedTimer clock;
    QTimer retryTimer;
    int firstRetryMs = FirstRetryMs;
    int maxRetryMs = MaxRetryMs;
};

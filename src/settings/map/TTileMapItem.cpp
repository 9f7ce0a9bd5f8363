/*
 * Draws a tiled Mercator map with a marker, fetching and caching the tiles it shows. Setters
 * change the state and request a repaint; paint draws the cached tiles, records the visible ones
 * in wanted and starts settleTimer if some are missing. FetchMissingTiles then sends the requests,
 * and a finished reply reaches TileArrived, which caches the image and repaints or hands the key
 * to TileFailed. A failed tile in view waits until retryTimer causes another repaint, which sends
 * it round the same path.
 */
#include "settings/map/TTileMapItem.h"

#include "settings/map/TMapViewSettings.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPen>
#include <QQmlEngine>
#include <QUrl>

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int MaxCachedTiles = 256;
const QColor Background(0xE5, 0xE3, 0xDF);

int FloorDiv(double value, int divisor)
{
    // Plain conversion to int would round toward zero; flooring puts pixel -10 in tile -1, not 0.
    return int(std::floor(value / divisor));
}

int WrapTile(int x, int count)
{
    // The remainder keeps the sign of x, so -1 % 8 is -1 and becomes 7, the column at the far
    // edge.
    const int wrapped = x % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

} // namespace

TTileMapItem::TTileMapItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , network(new QNetworkAccessManager(this))
    , tiles(MaxCachedTiles)
{
    setOpaquePainting(true);
    settleTimer.setSingleShot(true);
    settleTimer.setInterval(SettleMs);
    connect(&settleTimer, &QTimer::timeout, this, &TTileMapItem::FetchMissingTiles);
    clock.start();
    retryTimer.setSingleShot(true);
    // A coarse timer may fire a little early. The repaint would then find the tile still awaiting
    // its retry, and with an unchanged view and nothing else missing, paint starts neither timer
    // again, so the tile would stay empty.
    retryTimer.setTimerType(Qt::PreciseTimer);
    // A due retry goes the way of any missing tile: drawn, then fetched
    // once the view is still. A map nobody sees asks for nothing.
    connect(&retryTimer, &QTimer::timeout, this, [this]() { update(); });
    move.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&move, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        viewCenter = value.toPointF();
        update();
    });
}

TTileMapItem::~TTileMapItem()
{
    settleTimer.stop();
    retryTimer.stop();
    move.stop();
    const QList<QNetworkReply*> replies = pending.values();
    pending.clear();
    for (QNetworkReply* reply : replies) {
        // abort() emits finished at once, so the connection is cut first; otherwise TileArrived
        // would run on an object being torn down.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
    delete network;
}

void TTileMapItem::RegisterQmlTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterType<TTileMapItem>("Configurator.Map", 1, 0, "TileMap");
    qmlRegisterSingletonType<TMapViewSettings>("Configurator.Map", 1, 0, "MapSettings",
                                               [](QQmlEngine*, QJSEngine*) -> QObject* {
                                                   return new TMapViewSettings();
                                               });
}

void TTileMapItem::SetTileHost(const QString& host)
{
    if (host == tileHost)
        return;
    tileHost = host;
    // Tile keys do not name the host, so cached tiles of the old host would otherwise be drawn as
    // the new one's.
    ForgetTiles();
    emit tileHostChanged();
    update();
}

void TTileMapItem::SetUserAgent(const QString& agent)
{
    if (agent == userAgent)
        return;
    userAgent = agent;
    emit userAgentChanged();
}

void TTileMapItem::SetZoomLevel(int level)
{
    level = qBound(0, level, MaxZoom);
    if (level == zoom)
        return;
    zoom = level;
    emit zoomLevelChanged();
    update();
}

void TTileMapItem::SetCenterLatitude(double latitude)
{
    // NaN compares unequal to everything, so it would pass the second test and spoil the pixel
    // arithmetic.
    if (!std::isfinite(latitude) || latitude == centerLat)
        return;
    centerLat = latitude;
    emit centerChanged();
    MoveToCenter();
}

void TTileMapItem::SetCenterLongitude(double longitude)
{
    if (!std::isfinite(longitude) || longitude == centerLon)
        return;
    centerLon = longitude;
    emit centerChanged();
    // When both coordinates are set in turn, the second call stops the move begun by the first and
    // starts one to the complete target.
    MoveToCenter();
}

void TTileMapItem::SetMarkerLatitude(double latitude)
{
    if (!std::isfinite(latitude) || latitude == markerLat)
        return;
    markerLat = latitude;
    emit markerChanged();
    update();
}

void TTileMapItem::SetMarkerLongitude(double longitude)
{
    if (!std::isfinite(longitude) || longitude == markerLon)
        return;
    markerLon = longitude;
    emit markerChanged();
    update();
}

void TTileMapItem::SetMoveDuration(int ms)
{
    ms = qMax(0, ms);
    if (ms == moveDuration)
        return;
    moveDuration = ms;
    emit moveDurationChanged();
}

void TTileMapItem::MoveToCenter()
{
    const QPointF target(centerLon, centerLat);
    move.stop();
    // Before anything has been drawn there is nowhere to move from.
    if (!drawnOnce || moveDuration == 0) {
        viewCenter = target;
        update();
        return;
    }
    move.setStartValue(viewCenter);
    move.setEndValue(target);
    move.setDuration(moveDuration);
    move.start();
}

QPointF TTileMapItem::WorldPixel(double latitude, double longitude, int zoom)
{
    const double world = double(TileSize) * double(1 << qBound(0, zoom, MaxZoom));
    // The clamp keeps y within the world: at MaxLatitude the asinh term is about Pi and y about 0,
    // while nearer the pole y would run far outside.
    const double lat = qBound(-MaxLatitude, latitude, MaxLatitude) * Pi / 180.0;
    // Brings longitude into the range from 0 to below 360: -190 gives -10, then 350. Latitude 0,
    // longitude 90 at zoom 1 (world 512) ends as (384, 256).
    double lon = std::fmod(longitude + 180.0, 360.0);
    if (lon < 0)
        lon += 360.0;
    const double x = lon / 360.0 * world;
    const double y = (1.0 - std::asinh(std::tan(lat)) / Pi) / 2.0 * world;
    return QPointF(x, y);
}

QPointF TTileMapItem::MarkerPosition() const
{
    const double world = double(TileSize) * double(1 << zoom);
    const QPointF marker = WorldPixel(markerLat, markerLon, zoom);
    const QPointF center = WorldPixel(viewCenter.y(), viewCenter.x(), zoom);
    // At zoom 0, a marker at longitude 179 and a centre at -179 are about 254.6 pixels apart,
    // which the correction turns into -1.4.
    double dx = marker.x() - center.x();
    // The shorter way round the world.
    if (dx > world / 2)
        dx -= world;
    else if (dx < -world / 2)
        dx += world;
    return QPointF(width() / 2 + dx, height() / 2 + marker.y() - center.y());
}

QUrl TTileMapItem::TileUrl(const QString& host, int zoom, int x, int y)
{
    if (!TMapViewSettings::IsUsableTileHost(host))
        return QUrl();
    QString base = host;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return QUrl(base + QStringLiteral("%1/%2/%3.png").arg(zoom).arg(x).arg(y));
}

void TTileMapItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    update();
}

void TTileMapItem::paint(QPainter* painter)
{
    const double w = width();
    const double h = height();
    painter->fillRect(QRectF(0, 0, w, h), Background);
    if (w <= 0 || h <= 0)
        return;

    drawnOnce = true;
    const int count = 1 << zoom;
    const QPointF center = WorldPixel(viewCenter.y(), viewCenter.x(), zoom);
    const double left = center.x() - w / 2;
    const double top = center.y() - h / 2;

    QList<TTileKey> drawn;
    bool missing = false;
    for (int ty = FloorDiv(top, TileSize); ty <= FloorDiv(top + h - 1, TileSize); ++ty) {
        if (ty < 0 || ty >= count)
            continue;
        for (int tx = FloorDiv(left, TileSize); tx <= FloorDiv(left + w - 1, TileSize); ++tx) {
            // The key takes the wrapped column but the drawing position the unwrapped one, so a
            // wide view at low zoom repeats the same tile side by side.
            const TTileKey key{zoom, WrapTile(tx, count), ty};
            drawn.append(key);
            if (const QImage* image = tiles.object(key)) {
                painter->drawImage(QRectF(tx * double(TileSize) - left, ty * double(TileSize) - top, TileSize,
                                          TileSize),
                                   *image);
            } else if (!pending.contains(key) && !AwaitsRetry(key)) {
                missing = true;
            }
        }
    }

    const QPointF marker = MarkerPosition();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::white, 2));
    painter->setBrush(Qt::red);
    const double radius = MarkerDiameter / 2.0;
    painter->drawEllipse(marker, radius - 1, radius - 1);

    // A view that changes from frame to frame (an animated move) keeps
    // putting the fetch off until it comes to rest.
    if (drawn != wanted) {
        wanted = drawn;
        ScheduleRetry();
        if (missing)
            settleTimer.start();
    } else if (missing && !settleTimer.isActive()) {
        settleTimer.start();
    }
}

void TTileMapItem::FetchMissingTiles()
{
    for (const TTileKey& key : std::as_const(wanted)) {
        // Tiles may have arrived or failed since the paint, and a key listed twice by a wide view
        // is requested once because the first pass makes it pending.
        if (tiles.contains(key) || pending.contains(key) || AwaitsRetry(key))
            continue;
        const QUrl url = TileUrl(tileHost, key.zoom, key.x, key.y);
        if (url.isEmpty())
            return;
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = network->get(request);
        pending.insert(key, reply);
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            // Stops an oversized download while it runs; the abort finishes the reply with an
            // error, so it counts as a failure.
            if (received > MaxTileBytes)
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply, key]() { TileArrived(reply, key); });
    }
    ScheduleRetry();
}

void TTileMapItem::TileArrived(QNetworkReply* reply, TTileKey key)
{
    reply->deleteLater();
    // A reply withdrawn when the tile host changed is no longer awaited.
    if (pending.value(key) != reply)
        return;
    pending.remove(key);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        TileFailed(key);
        return;
    }
    // One byte past the limit is enough to tell an oversized body from one of exactly
    // MaxTileBytes.
    const QByteArray bytes = reply->read(MaxTileBytes + 1);
    if (bytes.size() > MaxTileBytes) {
        TileFailed(key);
        return;
    }

    // The size is checked before decoding so that a small file cannot
    // unpack into an enormous picture.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    QImage image;
    if (size.isValid() && size.width() <= 2 * TileSize && size.height() <= 2 * TileSize)
        image = reader.read();
    if (image.isNull()) {
        TileFailed(key);
        return;
    }
    failed.remove(key);
    // The cache owns the image. At the default cost of 1 its limit counts tiles, and the least
    // recently used go first.
    tiles.insert(key, new QImage(std::move(image)));
    update();
}

int TTileMapItem::RetryDelay(int failures, int firstMs, int maxMs)
{
    qint64 delay = qMax(firstMs, 1);
    // With 5000 and 300000, failures 1, 2 and 3 give 5000, 10000 and 20000; the seventh reaches
    // 320000 and is cut to 300000. Stopping at the maximum also keeps a long run of failures from
    // overflowing.
    for (int i = 1; i < failures && delay < maxMs; ++i)
        delay *= 2;
    return int(qMin<qint64>(delay, maxMs));
}

void TTileMapItem::SetRetryDelays(int firstMs, int maxMs)
{
    firstRetryMs = qMax(firstMs, 1);
    maxRetryMs = qMax(maxMs, firstRetryMs);
}

void TTileMapItem::TileFailed(const TTileKey& key)
{
    TFailure& failure = failed[key];
    ++failure.count;
    failure.retryAt = clock.elapsed() + RetryDelay(failure.count, firstRetryMs, maxRetryMs);
    ScheduleRetry();
}

bool TTileMapItem::AwaitsRetry(const TTileKey& key) const
{
    const auto it = failed.constFind(key);
    // An entry stays after its delay has passed, so the count survives into the next failure.
    return it != failed.cend() && it->retryAt > clock.elapsed();
}

void TTileMapItem::ScheduleRetry()
{
    qint64 next = -1;
    for (const TTileKey& key : std::as_const(wanted)) {
        const auto it = failed.constFind(key);
        if (it == failed.cend() || pending.contains(key))
            continue;
        if (next < 0 || it->retryAt < next)
            next = it->retryAt;
    }
    if (next < 0) {
        retryTimer.stop();
        return;
    }
    retryTimer.start(int(qBound(qint64(0), next - clock.elapsed(), qint64(maxRetryMs))));
}

void TTileMapItem::ForgetTiles()
{
    settleTimer.stop();
    retryTimer.stop();
    const QList<QNetworkReply*> replies = pending.values();
    // Cleared before the aborts: each one emits finished, and TileArrived must find the reply gone
    // so that it records no failure under the new host.
    pending.clear();
    for (QNetworkReply* reply : replies)
        reply->abort();
    failed.clear();
    tiles.clear();
    // An empty list makes the next paint that shows tiles see a changed view and start settleTimer
    // afresh.
    wanted.clear();
}

/*
 * Checks how a navigation state image turns into rows and a tile map in the monitor tree. A test
 * builds an image with NavImage, and TRig copies it into a TGnssState that the tree's group reads
 * on each Refresh; the test then inspects row texts, flags and the map's root item. The tile tests
 * add a local TTileServer, which must be listening and set as the tile host before the rig is
 * built, and they show the tree with the map row expanded so that the map starts asking. The
 * static helpers of TTileMapItem and TMapViewSettings are checked directly from data tables.
 */
#include <QtTest/QtTest>

#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeWidget>

#include <cmath>
#include <cstring>
#include <memory>

#include "app/Resources.h"
#include "settings/TSettingsTreewidget.h"
#include "settings/items/TGnssstateItems.h"
#include "settings/map/TMapViewSettings.h"
#include "settings/map/TTileMapItem.h"
#include "settings/records/TGnssState.h"
#include "support/MemoryImage.h"
#include "support/TimeZoneInUse.h"

namespace {

// Copies the bits instead of converting the number: 0.8f becomes 0x3F4CCCCD, where a plain
// conversion to uint32_t would give 0.
QByteArray LeFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return LeUint32(bits);
}

// The navigation image as it lies in memory after a read.
QByteArray NavImage(uint32_t flags, uint32_t time, int32_t latitude, int32_t longitude, uint32_t fixMode,
                    uint32_t satellites, float hdop, float course, float speed)
{
    // The order and widths here must match TGnssState byte for byte. Flags lie at offset 0, time
    // at 8, latitude at 16, longitude at 20, fix mode at 24, satellites at 28, hdop at 32, course
    // at 56 and speed at 64, 88 bytes in total. The gaps hold non-zero filler, so a field read
    // from the wrong offset shows up as a wrong value instead of a harmless zero. The casts of
    // latitude and longitude keep the bit pattern of negative positions.
    QByteArray image = LeUint32(flags) + LeUint32(0xDEADBEEF) + LeUint32(time) + LeUint32(0xDEADBEEF)
        + LeUint32(uint32_t(latitude)) + LeUint32(uint32_t(longitude)) + LeUint32(fixMode) + LeUint32(satellites)
        + LeFloat(hdop) + QByteArray(20, char(0x5A)) + LeFloat(course) + LeUint32(0xDEADBEEF) + LeFloat(speed)
        + QByteArray(20, char(0x5A));
    return image;
}

// Gives a one-colour tile of 256 by 256 pixels, the tile size TileAt divides by, so a test can
// recognise a drawn tile from a single pixel.
QByteArray PngOf(const QColor& colour)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A tile server on 127.0.0.1 that records every request and answers each
// with the same body.
class TTileServer : public QObject
{
public:
    TTileServer()
    {
        connect(&server, &QTcpServer::newConnection, this, [this]() {
            // One newConnection signal may stand for several waiting sockets, so the loop takes
            // them until none is left.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { Serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // No port is given, so the system picks a free one. Host() and Port() therefore make sense
    // only after Start() has succeeded.
    bool Start() { return server.listen(QHostAddress::LocalHost); }
    QString Host() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()); }
    quint16 Port() const { return server.serverPort(); }

    // Status and body are read when a request is answered, so a test sets them before the map is
    // shown.
    QByteArray status = "200 OK";
    QByteArray body;
    // How many times each path is answered "503 Service Unavailable" before
    // it is served.
    int failuresPerPath = 0;
    QList<QByteArray> requests; // each request's head
    QHash<QByteArray, int> asked; // requests per path

private:
    // Bytes are gathered per socket because a request head may arrive in pieces, and one read may
    // hold several heads on a kept-alive connection. Each blank line ends one head; what follows
    // it stays in the buffer for the next turn of the loop or the next read.
    void Serve(QTcpSocket* socket)
    {
        QByteArray& pendingBytes = buffers[socket];
        pendingBytes += socket->readAll();
        int end;
        while ((end = pendingBytes.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = pendingBytes.left(end);
            requests.append(head);
            pendingBytes.remove(0, end + 4);
            // The second word of the request line is the path. The count rises before the
            // comparison, so with failuresPerPath at 1 the first request for a path gets 503 and
            // the second gets the body; at 0 the first is already served.
            const int times = ++asked[head.split(' ').value(1)];
            if (times <= failuresPerPath)
                socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
            else
                socket->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
    }

    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> buffers;
};

// Header names are compared without regard to case. Splitting at the line feed leaves a carriage
// return on each line, which trimmed() removes. The first match wins, and a missing header gives
// an empty array.
QByteArray HeaderValue(const QByteArray& head, const QByteArray& name)
{
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith(name.toLower() + ":"))
            return trimmed.mid(name.size() + 1).trimmed();
    }
    return QByteArray();
}

// Tile column and row of a position at zoom 14.
QPoint TileAt(double latitude, double longitude)
{
    // The world pixel is divided by the tile size and rounded down. Longitude 37.6173 gives
    // (37.6173 + 180) / 360 * 16384 = 9904.005, so column 9904.
    const QPointF world = TTileMapItem::WorldPixel(latitude, longitude, 14);
    return QPoint(int(std::floor(world.x() / 256)), int(std::floor(world.y() / 256)));
}

// A monitor tree holding the group, as the gateway's monitor tree does.
class TNavTree : public TSettingsTreewidget
{
public:
    explicit TNavTree(const TGnssState* state) : TSettingsTreewidget(nullptr)
    {
        // The constructor fills the inherited groups list itself, so the tests can go through the
        // tree's own Refresh() instead of calling the group.
        group = new TGnssstateItems(state, this);
        groups.append(group);
        resize(800, 900);
    }

    TGnssstateItems* group;
};

// One state, the tree that shows it and shortcuts to its rows. The group keeps the address of
// state, so a rig has to stay where it was built. Changing the shown data takes two steps: Load()
// a new image, then Refresh() the tree.
struct TRig
{
    explicit TRig(const QByteArray& image = NavImage(0, 0, 0, 0, 0, 0, 0, 0, 0))
    {
        Load(image);
        tree = std::make_unique<TNavTree>(&state);
        group = tree->group;
    }

    // Overwrites the state in place, so the pointer the group holds stays valid. The size check
    // guards the copy against a NavImage that no longer matches the structure.
    void Load(const QByteArray& image)
    {
        Q_ASSERT(image.size() == int(sizeof state));
        std::memcpy(&state, image.constData(), sizeof state);
    }

    QTreeWidgetItem* Node() const { return tree->topLevelItem(0); }
    // Rows are found by position alone. If the group gains, loses or moves a row, the numbers
    // below must change too; structure() compares the labels in the same order and fails first.
    QTreeWidgetItem* Row(int i) const { return Node()->child(i); }
    // Rows in the order the group creates them.
    QTreeWidgetItem* TimeRow() const { return Row(0); }
    QTreeWidgetItem* LatitudeRow() const { return Row(1); }
    QTreeWidgetItem* LongitudeRow() const { return Row(2); }
    QTreeWidgetItem* MapRow() const { return Row(3); }
    QTreeWidgetItem* FixRow() const { return Row(4); }
    QTreeWidgetItem* SatellitesRow() const { return Row(5); }
    QTreeWidgetItem* HdopRow() const { return Row(6); }
    QTreeWidgetItem* CourseRow() const { return Row(7); }
    // Heading and speed are children of the course row, not of the node itself, so they are absent
    // from the node's child count.
    QTreeWidgetItem* HeadingRow() const { return CourseRow()->child(0); }
    QTreeWidgetItem* SpeedRow() const { return CourseRow()->child(1); }

    // Null when there is no map widget or when its QML did not load. RootValue() does not check
    // for that, so a test must know the root exists before calling it.
    QQuickItem* Root() const { return group->MapWidget() ? group->MapWidget()->rootObject() : nullptr; }
    double RootValue(const char* name) const { return Root()->property(name).toDouble(); }

    // Declared before tree on purpose: members are destroyed in reverse order, so the tree and its
    // group go before the state they point to.
    TGnssState state;
    std::unique_ptr<TNavTree> tree;
    TGnssstateItems* group;
};

// QIcon has no comparison of its own, so both icons are drawn at 16 pixels and the images
// compared. The null check matters because two empty images compare equal, which would let a row
// without an icon match a path that yields no picture.
bool SameIcon(const QIcon& shown, const QString& path)
{
    return !shown.isNull() && shown.pixmap(16).toImage() == QIcon(path).pixmap(16).toImage();
}

// The map has asked for all it meant to and has every answer: no fetch put
// off until the view stands still, no reply running. The manager owns the
// replies it hands out.
bool MapAtRest(TTileMapItem* tileMap)
{
    if (tileMap->IsFetchPutOff())
        return false;
    // Until a manager exists the map has asked for nothing, and that does not count as rest; a
    // waiting test would otherwise go on before the first request.
    auto* network = tileMap->findChild<QNetworkAccessManager*>();
    if (!network)
        return false;
    for (const QNetworkReply* reply : network->findChildren<QNetworkReply*>()) {
        if (reply->isRunning())
            return false;
    }
    return true;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once per row. initTestCase() runs
// once at the start, init() before each test and each row.
class TestNavGroup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void structure();
    void status_data();
    void status();
    void values_data();
    void values();
    void fixTimeIsUtcInAnyZone_data();
    void fixTimeIsUtcInAnyZone();
    void mapFollowsFixes();
    void positionWithoutMapDoesNothing();

    void tileUrls_data();
    void tileUrls();
    void worldPixels_data();
    void worldPixels();
    void tilesFromConfiguredHost();
    void noTileHostNoRequests_data();
    void noTileHostNoRequests();
    void badTilesAskedOnce_data();
    void badTilesAskedOnce();
    void failedTileAskedAgain();
    void hiddenMapAsksNothing_data();
    void hiddenMapAsksNothing();
    void retryDelayGrows_data();
    void retryDelayGrows();
};

void TestNavGroup::initTestCase()
{
    // Comes first because the icons and the map's QML are looked up in the resources.
    InitResources();
    // Russian writes a decimal comma. The expected texts use a point, as in 55.7558, so a value
    // formatted by the default locale would fail.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestNavGroup::init()
{
    // No test reaches a real tile server.
    TMapViewSettings::SetTileHost(QString());
    // The settings are shared by the whole process, so both are put back before each row. A test
    // that wants tiles sets its own host afterwards, before it builds its rig.
    TMapViewSettings::SetUserAgent(QStringLiteral("ConfiguratorTest/1.0"));
}

void TestNavGroup::structure()
{
    // The default image is all zero where fields lie and no Refresh() follows, so what is checked
    // here is the state straight after construction.
    TRig rig;
    QCOMPARE(rig.Node()->text(0), QString("Состояние навигации"));
    const QStringList labels{"Зафиксированное время в формате UTC",
                             "Широта",
                             "Долгота",
                             "Карта",
                             "Качество решения",
                             "Число используемых спутников для расчета",
                             "Горизонтальный геометрический фактор",
                             "Курс"};
    QCOMPARE(rig.Node()->childCount(), labels.size());
    for (int i = 0; i < labels.size(); ++i)
        QCOMPARE(rig.Row(i)->text(0), labels[i]);
    QCOMPARE(rig.HeadingRow()->text(0), QString("Курс относительно севера (в градусах)"));
    QCOMPARE(rig.SpeedRow()->text(0), QString("Скорость движения (км/ч)"));

    // Before the first refresh the value rows are disabled.
    QCOMPARE(rig.TimeRow()->flags(), Qt::NoItemFlags);

    // The map widget does not sit in the map row itself but in a child row below it, so collapsing
    // the map row takes the map out of sight.
    QTreeWidgetItem* holder = rig.MapRow()->child(0);
    QVERIFY(holder);
    QCOMPARE(holder, rig.group->MapHolderRow());
    auto* map = qobject_cast<QQuickWidget*>(rig.tree->itemWidget(holder, 0));
    QVERIFY(map);
    QCOMPARE(map, rig.group->MapWidget());
    QCOMPARE(map->source(), QUrl("qrc:/qrc/MapOSM.qml"));
    QCOMPARE(map->resizeMode(), QQuickWidget::SizeRootObjectToView);
    QCOMPARE(map->minimumSize(), QSize(300, 200));
    QVERIFY2(rig.Root(), "the map's QML loads");
    // No fix has been shown yet, so the map stands at the start position.
    QCOMPARE(rig.RootValue("lat"), TGnssstateItems::StartLatitude);
    QCOMPARE(rig.RootValue("lon"), TGnssstateItems::StartLongitude);
    auto* tileMap = qobject_cast<TTileMapItem*>(rig.Root());
    QVERIFY(tileMap);
    QCOMPARE(tileMap->ZoomLevel(), 14);
    QCOMPARE(tileMap->MoveDuration(), 800);
    // The point carries longitude as x and latitude as y, the reverse of the argument order used
    // elsewhere in these tests.
    QCOMPARE(tileMap->ViewCenter(), QPointF(TGnssstateItems::StartLongitude, TGnssstateItems::StartLatitude));
    QCOMPARE(tileMap->UserAgent(), QString("ConfiguratorTest/1.0"));
    QCOMPARE(tileMap->TileHost(), QString());
}

void TestNavGroup::status_data()
{
    // Two bits act independently. 0x0400 picks the status text and icon, and 0x0001 decides
    // whether the fix rows are shown. The row with 0xFFFFFBFE sets every bit except these two and
    // must look the same as 0, while 0x0401 shows the offline text together with visible rows.
    QTest::addColumn<uint32_t>("flags");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("fixRowsShown");
    QTest::newRow("module missing") << 0x0400u << "Модуль навигации не доступен" << ":/qrc/icons/offline.png" << false;
    QTest::newRow("fix") << 0x0001u << "Модуль навигации на связи" << ":/qrc/icons/online.png" << true;
    QTest::newRow("no fix yet") << 0x0000u << "Модуль навигации на связи" << ":/qrc/icons/online.png" << false;
    QTest::newRow("other bits only") << 0xFFFFFBFEu << "Модуль навигации на связи" << ":/qrc/icons/online.png"
                                     << false;
    QTest::newRow("both bits") << 0x0401u << "Модуль навигации не доступен" << ":/qrc/icons/offline.png" << true;
}

void TestNavGroup::status()
{
    QFETCH(uint32_t, flags);
    QFETCH(QString, text);
    QFETCH(QString, icon);
    QFETCH(bool, fixRowsShown);
    // Apart from the flags the image is the same for each row and holds a plausible fix, so rows
    // can be hidden only because of the flags, not because their values are zero.
    TRig rig(NavImage(flags, 1700000000, 557558000, 376173000, 1, 9, 0.8f, 90.0f, 5.0f));
    rig.tree->Refresh();
    QCOMPARE(rig.Node()->text(1), text);
    QVERIFY(SameIcon(rig.Node()->icon(1), icon));
    QVERIFY(rig.Node()->isExpanded());
    // The map row and its holder stay visible whatever the flags say; the loop below covers the
    // rows that follow the fix bit.
    QVERIFY(!rig.MapRow()->isHidden());
    QVERIFY(!rig.MapRow()->child(0)->isHidden());
    for (QTreeWidgetItem* row : {rig.TimeRow(), rig.LatitudeRow(), rig.LongitudeRow(), rig.FixRow(),
                                 rig.SatellitesRow(), rig.HdopRow(), rig.CourseRow(), rig.HeadingRow(),
                                 rig.SpeedRow()})
        QCOMPARE(row->isHidden(), !fixRowsShown);
    // Read-only, but enabled.
    QCOMPARE(rig.TimeRow()->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void TestNavGroup::values_data()
{
    // Positions are stored in units of 1e-7 degree and shown with six significant digits:
    // 557558000 gives 55.7558, -123456789 gives -12.3457, -1799999999 rounds to -180, and 1
    // appears as 1e-07. Six digits also hide the float's rounding, so 0.8f reads 0.8.
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QStringList>("shown"); // time, latitude, longitude, fix, satellites, hdop, course, speed

    QTest::newRow("Moscow") << NavImage(1, 1700000000, 557558000, 376173000, 4, 12, 0.8f, 123.456f, 0.0f)
                            << QStringList{"22:13", "55.7558", "37.6173", "Плавающее решение RTK", "12", "0.8",
                                           "123.456", "0"};
    // A negative latitude and longitude show that both are read as signed numbers.
    QTest::newRow("south and west") << NavImage(1, 0, -123456789, -1799999999, 7, 0, 1.25f, 359.9f, 88.5f)
                                    << QStringList{"00:00", "-12.3457", "-180", "Решение не получено", "0",
                                                   "1.25", "359.9", "88.5"};
    // Time is cut to the minute, not rounded: 59 seconds still shows 00:00, and 3599 in the next
    // row shows 00:59. The satellite count is unsigned, so 4294967295 must not appear as -1.
    QTest::newRow("wrapping fix mode") << NavImage(1, 59, 0, 1, 8, 4294967295u, 20.0f, 0.5f, 1234.5f)
                                       << QStringList{"00:00", "0", "1e-07", "Автономный режим", "4294967295",
                                                      "20", "0.5", "1234.5"};
    // The highest possible mode must still give a name, not an empty text.
    QTest::newRow("largest fix mode") << NavImage(1, 3599, 900000000, 0, 4294967295u, 3, 0.0f, 0.0f, 0.0f)
                                      << QStringList{"00:59", "90", "0", "Высокоточный геодезический режим", "3",
                                                     "0", "0", "0"};
}

void TestNavGroup::values()
{
    QFETCH(QByteArray, image);
    QFETCH(QStringList, shown);
    TRig rig(image);
    rig.tree->Refresh();
    // The order must match the shown column. The course value is taken from HeadingRow(), because
    // the course row is the parent that holds heading and speed.
    const QList<QTreeWidgetItem*> rows{rig.TimeRow(), rig.LatitudeRow(), rig.LongitudeRow(), rig.FixRow(),
                                       rig.SatellitesRow(), rig.HdopRow(), rig.HeadingRow(), rig.SpeedRow()};
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i]->text(1), shown[i]);
}

void TestNavGroup::fixTimeIsUtcInAnyZone_data()
{
    // The expected text is the time of day left over from whole UTC days: 1709253000 leaves 1800
    // seconds, so 00:30; 1704066300 leaves 85500, so 23:45; 1700000000 leaves 80000, so 22:13.
    QTest::addColumn<int>("offset"); // the zone's seconds ahead of UTC
    QTest::addColumn<uint>("time");
    QTest::addColumn<QString>("shown");

    // 14:30 of the day before, there.
    QTest::newRow("UTC-10") << -36000 << 1709253000u << QString("00:30");
    // 11:45 of the next day, there.
    QTest::newRow("UTC+12") << 43200 << 1704066300u << QString("23:45");
    // 03:43 of the next day, there: the minutes differ too.
    QTest::newRow("UTC+05:30") << 19800 << 1700000000u << QString("22:13");
}

void TestNavGroup::fixTimeIsUtcInAnyZone()
{
    QFETCH(int, offset);
    QFETCH(uint, time);
    QFETCH(QString, shown);
    // Named, so that it lives to the end of the function; an unnamed temporary would be gone
    // before Refresh() formats the time.
    const TTimeZoneInUse zone(offset);
    // Local time must really be away from UTC here, or the group could show
    // it and still pass.
    QVERIFY(zone.ShowsAwayFromUtc(time));

    TRig rig(NavImage(1, time, 0, 0, 0, 0, 0, 0, 0));
    rig.tree->Refresh();
    QCOMPARE(rig.TimeRow()->text(1), shown);
}

void TestNavGroup::mapFollowsFixes()
{
    TRig rig(NavImage(1, 0, 557558000, 376173000, 0, 0, 0, 0, 0));
    rig.tree->Refresh();
    QCOMPARE(rig.RootValue("lat"), 55.7558);
    QCOMPARE(rig.RootValue("lon"), 37.6173);

    // The same rig gets a second position, south of the equator, which shows that the group reads
    // the state afresh on each Refresh().
    rig.Load(NavImage(1, 0, -338688000, 1512093000, 0, 0, 0, 0, 0));
    rig.tree->Refresh();
    QCOMPARE(rig.RootValue("lat"), -33.8688);
    QCOMPARE(rig.RootValue("lon"), 151.2093);
    auto* tileMap = qobject_cast<TTileMapItem*>(rig.Root());
    QVERIFY(tileMap);
    // Marker and centre both take the new position. They are read right after Refresh() without
    // waiting for the move to play out, so they must hold the target, not a point on the way.
    QCOMPARE(tileMap->MarkerLatitude(), -33.8688);
    QCOMPARE(tileMap->MarkerLongitude(), 151.2093);
    QCOMPARE(tileMap->CenterLatitude(), -33.8688);
    QCOMPARE(tileMap->CenterLongitude(), 151.2093);

    // Without a fix the map stays where it was.
    rig.Load(NavImage(0, 0, 100000000, 100000000, 0, 0, 0, 0, 0));
    rig.tree->Refresh();
    QCOMPARE(rig.RootValue("lat"), -33.8688);
    QCOMPARE(rig.RootValue("lon"), 151.2093);
}

void TestNavGroup::positionWithoutMapDoesNothing()
{
    QTreeWidget tree;
    auto* row = new QTreeWidgetItem(&tree);
    // Three cases in turn must leave the tree alone: a row with no widget, no row at all, and a
    // row whose widget is something other than a map. The label must still be in place at the end.
    TGnssstateItems::SetMapPosition(&tree, row, 1.0, 2.0);
    TGnssstateItems::SetMapPosition(&tree, nullptr, 1.0, 2.0);
    auto* label = new QLabel("not a map");
    tree.setItemWidget(row, 0, label);
    TGnssstateItems::SetMapPosition(&tree, row, 1.0, 2.0);
    QCOMPARE(tree.itemWidget(row, 0), static_cast<QWidget*>(label));

    // A map whose QML did not load has no root; the rows still update.
    TRig rig(NavImage(1, 0, 557558000, 376173000, 0, 0, 0, 0, 0));
    // Replacing the source with a missing file removes the root object while the widget itself
    // stays, which is the state Root() reports as null.
    rig.group->MapWidget()->setSource(QUrl("qrc:/qrc/no-such-file.qml"));
    QVERIFY(!rig.Root());
    rig.tree->Refresh();
    QCOMPARE(rig.LatitudeRow()->text(1), QString("55.7558"));
}

void TestNavGroup::tileUrls_data()
{
    // The address is host, zoom, column and row, with a slash put in when the host lacks one. An
    // empty url means the host is refused: it must use http or https and carry no query, since a
    // path appended to a query would become part of it.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("url");
    QTest::newRow("with slash") << "http://127.0.0.1:8080/" << "http://127.0.0.1:8080/14/9904/5121.png";
    QTest::newRow("without slash") << "http://127.0.0.1:8080/tiles" << "http://127.0.0.1:8080/tiles/14/9904/5121.png";
    QTest::newRow("https") << "https://tile.example.org/" << "https://tile.example.org/14/9904/5121.png";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("no scheme") << "127.0.0.1/" << "";
    QTest::newRow("file") << "file:///etc/" << "";
    QTest::newRow("ftp") << "ftp://127.0.0.1/" << "";
    QTest::newRow("query") << "http://127.0.0.1/?k=1" << "";
}

void TestNavGroup::tileUrls()
{
    QFETCH(QString, host);
    QFETCH(QString, url);
    QCOMPARE(TTileMapItem::TileUrl(host, 14, 9904, 5121).toString(), url);
    // The settings check and the address builder must agree: a host is usable exactly when it
    // yields an address.
    QCOMPARE(TMapViewSettings::IsUsableTileHost(host), !url.isEmpty());
}

void TestNavGroup::worldPixels_data()
{
    // The world is 256 pixels wide at zoom 0 and doubles with each level, so at zoom 14 it is
    // 4194304 wide and the origin lies at 2097152. Y counts down from the north edge, at about
    // 85.05 degrees; 95 degrees is held to that edge. Longitude 270 counts as -90, which gives
    // (-90 + 180) / 360 * 256 = 64.
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPointF>("pixel");
    QTest::newRow("origin, zoom 0") << 0.0 << 0.0 << 0 << QPointF(128, 128);
    QTest::newRow("origin, zoom 14") << 0.0 << 0.0 << 14 << QPointF(2097152, 2097152);
    QTest::newRow("west edge") << 0.0 << -180.0 << 1 << QPointF(0, 256);
    QTest::newRow("top edge") << 85.0511287798 << 0.0 << 1 << QPointF(256, 0);
    QTest::newRow("beyond the pole clamps") << 95.0 << 0.0 << 1 << QPointF(256, 0);
    QTest::newRow("longitude wraps") << 0.0 << 270.0 << 0 << QPointF(64, 128);
}

void TestNavGroup::worldPixels()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(int, zoom);
    QFETCH(QPointF, pixel);
    const QPointF got = TTileMapItem::WorldPixel(latitude, longitude, zoom);
    // The tolerance is absolute, a thousandth of a pixel, because some expected values are 0 and
    // the rounded edge latitude does not land on 0 exactly.
    QVERIFY2(std::abs(got.x() - pixel.x()) < 1e-3 && std::abs(got.y() - pixel.y()) < 1e-3,
             qPrintable(QString("%1,%2").arg(got.x()).arg(got.y())));
}

void TestNavGroup::tilesFromConfiguredHost()
{
    TTileServer server;
    server.body = PngOf(QColor(0, 0, 255));
    QVERIFY(server.Start());
    TMapViewSettings::SetTileHost(server.Host());

    TRig rig(NavImage(1, 0, 557558000, 376173000, 0, 0, 0, 0, 0));
    // Refreshed before it is shown, so the map already stands at the fix when it first asks. Tiles
    // around the start position would break the distance check below.
    rig.tree->Refresh();
    rig.MapRow()->setExpanded(true);
    rig.tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.tree.get()));
    QTRY_VERIFY_WITH_TIMEOUT(server.requests.size() >= 4, 10000);

    const QPoint centre = TileAt(55.7558, 37.6173);
    QSet<QPoint> asked;
    for (const QByteArray& head : std::as_const(server.requests)) {
        const QList<QByteArray> requestLine = head.split('\r').first().split(' ');
        QCOMPARE(requestLine.size(), 3);
        QCOMPARE(requestLine[0], QByteArray("GET"));
        // The pattern is anchored at both ends, so an extra path part or a query after .png fails
        // the match.
        const QRegularExpressionMatch m =
            QRegularExpression("^/14/(\\d+)/(\\d+)\\.png$").match(QString::fromLatin1(requestLine[1]));
        QVERIFY2(m.hasMatch(), requestLine[1].constData());
        const QPoint tile(m.captured(1).toInt(), m.captured(2).toInt());
        // A map that fits in the 800 by 900 tree reaches at most 450 pixels, or 1.76 tiles, from
        // its centre, so no tile it needs is more than two columns or rows away.
        QVERIFY2(std::abs(tile.x() - centre.x()) <= 2 && std::abs(tile.y() - centre.y()) <= 2,
                 requestLine[1].constData());
        QVERIFY2(!asked.contains(tile), "each tile is asked for once");
        asked.insert(tile);
        QCOMPARE(HeaderValue(head, "User-Agent"), QByteArray("ConfiguratorTest/1.0"));
        QCOMPARE(HeaderValue(head, "Host"), QByteArray("127.0.0.1:") + QByteArray::number(server.Port()));
    }
    QVERIFY(asked.contains(centre));

    // The tiles arrive and are drawn; the marker sits in the middle.
    QQuickWidget* map = rig.group->MapWidget();
    const QPoint middle(map->width() / 2, map->height() / 2);
    // A request seen by the server does not mean a tile on screen, so the picture is grabbed again
    // until it turns blue. The pixel near the corner is clear of the marker in the middle.
    QTRY_VERIFY_WITH_TIMEOUT(map->grabFramebuffer().pixelColor(10, 10) == QColor(0, 0, 255), 10000);
    QCOMPARE(map->grabFramebuffer().pixelColor(middle), QColor("red"));
}

void TestNavGroup::noTileHostNoRequests_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("empty") << QString();
    QTest::newRow("not http") << QString("ftp://127.0.0.1:%1/");
}

void TestNavGroup::noTileHostNoRequests()
{
    QFETCH(QString, host);
    TTileServer server;
    server.body = PngOf(Qt::blue);
    QVERIFY(server.Start());
    // The port is known only once the server listens, so the data row carries %1 and it is filled
    // in here. The server really runs on that port, so a wrongly sent request would be counted.
    TMapViewSettings::SetTileHost(host.contains("%1") ? host.arg(server.Port()) : host);

    TRig rig(NavImage(1, 0, 557558000, 376173000, 0, 0, 0, 0, 0));
    rig.tree->Refresh();
    rig.MapRow()->setExpanded(true);
    rig.tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.tree.get()));
    // Nothing can be waited for when no request is expected, so the test gives a put-off fetch
    // more than twice its settling time to show itself.
    QTest::qWait(2 * TTileMapItem::SettleMs + 300);
    QCOMPARE(server.requests.size(), 0);
}

void TestNavGroup::badTilesAskedOnce_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not found") << QByteArray("404 Not Found") << QByteArray("no tile");
    // The length is passed because the bytes are data, not text: twelve bytes that begin like a
    // PNG but cannot be decoded.
    QTest::newRow("not a picture") << QByteArray("200 OK") << QByteArray("\x89PNG garbage", 12);
    QTest::newRow("empty") << QByteArray("200 OK") << QByteArray();
    // A valid PNG that must be refused for its size alone, 4096 pixels a side where a tile has
    // 256. One bit per pixel and a single colour keep the file small although the picture is
    // large.
    QImage huge(4096, 4096, QImage::Format_Mono);
    huge.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    huge.save(&buffer, "PNG");
    QTest::newRow("picture far too large") << QByteArray("200 OK") << png;
}

void TestNavGroup::badTilesAskedOnce()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    TTileServer server;
    server.status = status;
    server.body = body;
    QVERIFY(server.Start());
    TMapViewSettings::SetTileHost(server.Host());

    TRig rig(NavImage(1, 0, 557558000, 376173000, 0, 0, 0, 0, 0));
    auto* tileMap = qobject_cast<TTileMapItem*>(rig.Root());
    QVERIFY(tileMap);
    // Far beyond the test: no retry falls due while it runs.
    tileMap->SetRetryDelays(3600 * 1000, 3600 * 1000);
    rig.tree->Refresh();
    rig.MapRow()->setExpanded(true);
    rig.tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.tree.get()));
    // Counting starts once the first round is over. Without the wait for rest, first requests
    // still on their way would look like repeated ones.
    QTRY_VERIFY_WITH_TIMEOUT(server.requests.size() >= 4, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(MapAtRest(tileMap), 10000);
    const int asked = server.requests.size();

    // Redrawing does not ask again for tiles that failed before their
    // retry is due.
    rig.group->MapWidget()->resize(rig.group->MapWidget()->size() + QSize(1, 1));
    rig.group->MapWidget()->update();
    QTest::qWait(2 * TTileMapItem::SettleMs + 300);
    QCOMPARE(server.requests.size(), asked);
    QCOMPARE(rig.group->MapWidget()->grabFramebuffer().pixelColor(10, 10) == QColor(0, 0, 255), false);
}

// A tile that failed once is asked for again later and drawn; each tile
// is asked for once more, not again and again.
void TestNavGroup::failedTileAskedAgain()
{
    TTileServer server;
    server.body = PngOf(QColor(0, 0, 255));
    server.failuresPerPath = 1;
    QVERIFY(server.Start());
    TMapViewSettings::SetTileHost(server.Host());

    TRig rig(NavImage(1, 0, 557558000, 376173000, 0, 0, 0, 0, 0));
    auto* tileMap = qobject_cast<TTileMapItem*>(rig.Root());
    QVERIFY(tileMap);
    // Set before the map is shown, so the first failures already use the short delays.
    tileMap->SetRetryDelays(20, 40);
    rig.tree->Refresh();
    rig.MapRow()->setExpanded(true);
    rig.tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.tree.get()));

    QQuickWidget* map = rig.group->MapWidget();
    QTRY_VERIFY_WITH_TIMEOUT(map->grabFramebuffer().pixelColor(10, 10) == QColor(0, 0, 255), 20000);
    // True when each path has been asked for exactly twice, once failed and once served. The check
    // for an empty table keeps it from passing before anything was asked.
    const auto eachAskedTwice = [&server] {
        for (int times : std::as_const(server.asked)) {
            if (times != 2)
                return false;
        }
        return !server.asked.isEmpty();
    };
    // The blue corner proves only that one tile came back; the others may still be waiting for
    // their retry. After the further pause the counts must not have moved, so drawn tiles are left
    // alone.
    QTRY_VERIFY_WITH_TIMEOUT(eachAskedTwice(), 20000);
    QTest::qWait(2 * TTileMapItem::SettleMs + 300);
    QVERIFY(eachAskedTwice());
}

void TestNavGroup::hiddenMapAsksNothing_data()
{
    QTest::addColumn<bool>("collapse"); // the map's row collapsed, or the whole tree hidden
    QTest::newRow("row collapsed") << true;
    QTest::newRow("tree hidden") << false;
}

// Retries of failed tiles fall due again and again while the map is out of
// sight; none of them asks the tile host until the map is seen again.
void TestNavGroup::hiddenMapAsksNothing()
{
    QFETCH(bool, collapse);
    TTileServer server;
    server.status = "503 Service Unavailable"; // every tile fails, every time
    QVERIFY(server.Start());
    TMapViewSettings::SetTileHost(server.Host());

    TRig rig(NavImage(1, 0, 557558000, 376173000, 0, 0, 0, 0, 0));
    auto* tileMap = qobject_cast<TTileMapItem*>(rig.Root());
    QVERIFY(tileMap);
    constexpr int retryMs = 50;
    // First and largest delay are equal, so the delay does not grow and the forty delays waited
    // below really cover many due times.
    tileMap->SetRetryDelays(retryMs, retryMs);
    rig.tree->Refresh();
    rig.MapRow()->setExpanded(true);
    rig.tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.tree.get()));
    QQuickWidget* map = rig.group->MapWidget();

    // Seen, the map asks for its failed tiles again once they are due.
    const auto askedAgain = [&server] {
        for (int times : std::as_const(server.asked)) {
            if (times >= 2)
                return true;
        }
        return false;
    };
    // Shows that retries do work while the map is seen. Without this, the silence checked later
    // could come from retries that do not run at all.
    QTRY_VERIFY_WITH_TIMEOUT(askedAgain(), 10000);

    if (collapse)
        rig.MapRow()->setExpanded(false);
    else
        rig.tree->hide();
    QTRY_VERIFY(!map->isVisible());
    // What the map set out to ask while still seen (a fetch it had put off
    // until the view stood still) goes out and is answered first.
    QVERIFY(tileMap->findChild<QNetworkAccessManager*>());
    QTRY_VERIFY_WITH_TIMEOUT(MapAtRest(tileMap), 10000);

    // Forty retry delays: every failed tile falls due many times over.
    const int askedWhileSeen = server.requests.size();
    QTest::qWait(40 * retryMs);
    QCOMPARE(server.requests.size(), askedWhileSeen);

    // Seen again, it asks again.
    if (collapse) {
        rig.MapRow()->setExpanded(true);
    } else {
        rig.tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.tree.get()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(server.requests.size() > askedWhileSeen, 10000);
}

void TestNavGroup::retryDelayGrows_data()
{
    // The delay is the first one doubled for each further failure and capped at the largest: 5000
    // doubled six times is 320000, so the seventh shipped delay is 300000. In the short row 20,
    // 40, 80 would go on to 160 and stops at 100.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("max");
    QTest::addColumn<QList<int>>("delays"); // after the 1st, 2nd, ... failure
    QTest::newRow("shipped") << int(TTileMapItem::FirstRetryMs) << int(TTileMapItem::MaxRetryMs)
                             << QList<int>{5000, 10000, 20000, 40000, 80000, 160000, 300000, 300000};
    QTest::newRow("short") << 20 << 100 << QList<int>{20, 40, 80, 100, 100};
    // After 1000, 2000 and 4000 the next step, 8000, passes the cap of 7000. The count then runs
    // on to 200, where plain doubling would have long overflowed an int, so the cap has to hold
    // for high counts too.
    QList<int> many(200, 7000);
    many[0] = 1000;
    many[1] = 2000;
    many[2] = 4000;
    QTest::newRow("many failures") << 1000 << 7000 << many;
}

void TestNavGroup::retryDelayGrows()
{
    QFETCH(int, first);
    QFETCH(int, max);
    QFETCH(QList<int>, delays);
    // RetryDelay() counts failures from 1, the list from 0.
    for (int i = 0; i < delays.size(); ++i)
        QCOMPARE(TTileMapItem::RetryDelay(i + 1, first, max), delays.at(i));
}

// Supplies main() with the application object that the widgets need. The moc file is included
// below it because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_MAIN(TestNavGroup)
#include "tst_navgroup.moc"

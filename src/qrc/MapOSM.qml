import Configurator.Map 1.0

// The map view: tiles of the configured tile server around (lat, lon) at
// zoom 14, with a marker on that position. The view's owner writes lat and
// lon; the map glides to each new position.
TileMap {
    id: root
    objectName: "map"
    width: 500
    height: 500

    property double lat: 0.0
    property double lon: 0.0

    tileHost: MapSettings.tileHost
    userAgent: MapSettings.userAgent
    zoomLevel: 14
    moveDuration: 800
    centerLatitude: root.lat
    centerLongitude: root.lon
    markerLatitude: root.lat
    markerLongitude: root.lon
}

import QtQuick
import Configurator.Map 1.0

Item {
    id: root
    width: 500
    height: 500

    property double lat: 0.0
    property double lon: 0.0

    TileMap {
        id: map
        objectName: "map"
        anchors.fill: parent
        clip: true
        tileHost: MapSettings.tileHost
        userAgent: MapSettings.userAgent
        zoomLevel: 14
        centerLatitude: root.lat
        centerLongitude: root.lon
        markerLatitude: root.lat
        markerLongitude: root.lon

        Behavior on centerLatitude {
            NumberAnimation { duration: 800; easing.type: Easing.InOutQuad }
        }
        Behavior on centerLongitude {
            NumberAnimation { duration: 800; easing.type: Easing.InOutQuad }
        }

        Rectangle {
            objectName: "marker"
            width: 16
            height: 16
            radius: 8
            x: map.markerPosition.x - width / 2
            y: map.markerPosition.y - height / 2
            color: "red"
            border.color: "white"
            border.width: 2
        }
    }
}

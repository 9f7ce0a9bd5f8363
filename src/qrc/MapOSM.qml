import QtQuick
Item {
}

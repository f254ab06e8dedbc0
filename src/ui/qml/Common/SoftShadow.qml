import QtQuick
import Velmora.Ui

// A soft shadow under a rounded shape: a few widening layers stand in for a blur.
Item {
    id: shadow
    property real radius: 12
    property color color: Qt.rgba(0, 0, 0, 0.06)
    property real blur: 12
    property real offsetX: 0
    property real offsetY: 6

    Repeater {
        model: 3
        Rectangle {
            required property int index
            readonly property real spread: shadow.blur * (index + 1) / 6
            x: shadow.offsetX - spread
            y: shadow.offsetY - spread
            width: shadow.width + spread * 2
            height: shadow.height + spread * 2
            radius: shadow.radius + spread
            color: shadow.color
            opacity: 0.5 / (index + 1)
        }
    }
}

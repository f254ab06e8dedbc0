import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// Up to three overlapping round thumbnails of photo references; a placeholder without any.
Item {
    id: stack
    property var identifiers: []
    property var thumbnails: ({})
    property real size: 38
    readonly property var shown: identifiers.slice(0, 3)

    implicitWidth: shown.length === 0 ? size : size + (shown.length - 1) * size * 0.68
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: identifiers.length + " private Photos references"

    Rectangle {
        visible: stack.shown.length === 0
        width: stack.size
        height: stack.size
        radius: stack.size / 2
        color: Theme.withOpacity(Theme.accentSoft, 0.62)
        border.width: 1
        border.color: Theme.withOpacity(Theme.accent, 0.2)
        Symbol { anchors.centerIn: parent; name: "photo.stack"; tint: Theme.accent; size: stack.size * 0.42 }
    }
    Repeater {
        model: stack.shown
        delegate: Item {
            id: photo
            required property string modelData
            required property int index
            readonly property string picture: stack.thumbnails[modelData] || ""
            x: index * stack.size * 0.68
            width: stack.size
            height: stack.size
            SoftShadow { anchors.fill: parent; radius: stack.size / 2; color: Theme.withOpacity(Theme.accent, 0.14); blur: 5; offsetY: 2 }
            Rectangle {
                anchors.fill: parent
                radius: stack.size / 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.accentSoft }
                    GradientStop { position: 1; color: Qt.rgba(0.69, 0.32, 0.87, 0.3) }
                }
            }
            CircularPortraitItem {
                id: picture
                anchors.fill: parent
                source: photo.picture
            }
            Symbol { visible: !picture.isReady; anchors.centerIn: parent; name: "photo.fill"; tint: Theme.accent; size: stack.size * 0.34 }
            Rectangle {
                anchors.fill: parent
                radius: stack.size / 2
                color: "transparent"
                border.width: 2
                border.color: Qt.rgba(1, 1, 1, 0.94)
            }
        }
    }
}

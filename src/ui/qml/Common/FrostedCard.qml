import QtQuick
import Velmora.Ui

// The card style of the models, profile and wallet pages: padded content on a white
// rounded surface with a hairline and a soft shadow.
Item {
    id: card
    default property alias content: inner.data
    property real padding: 18

    implicitWidth: inner.childrenRect.width + padding * 2
    implicitHeight: inner.childrenRect.height + padding * 2

    SoftShadow {
        anchors.fill: surface
        radius: surface.radius
        color: Qt.rgba(0, 0, 0, 0.06)
        blur: 18
        offsetY: 10
    }
    Rectangle {
        id: surface
        anchors.fill: parent
        radius: 24
        color: Theme.card
        border.color: Theme.stroke
        border.width: 1
    }
    Item {
        id: inner
        x: card.padding
        y: card.padding
        width: Math.max(0, card.width - card.padding * 2)
        height: Math.max(0, card.height - card.padding * 2)
    }
}

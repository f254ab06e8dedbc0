import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// A white card of the chat screen: a column padded inside a rounded outline.
Rectangle {
    id: card
    default property alias content: column.data
    property alias spacing: column.spacing
    property real horizontalPadding: 12
    property real verticalPadding: 12
    property real fillOpacity: 0.82
    property color strokeColor: Theme.stroke

    implicitWidth: column.implicitWidth + 2 * horizontalPadding
    implicitHeight: column.implicitHeight + 2 * verticalPadding
    radius: 18
    color: Qt.rgba(1, 1, 1, fillOpacity)
    border.color: strokeColor
    border.width: 1

    ColumnLayout {
        id: column
        x: card.horizontalPadding
        y: card.verticalPadding
        // Laid out only while shown: a card in a closed panel has no width, and a column
        // narrower than nothing makes its wrapped texts and the layouts around it polish
        // each other without end.
        width: card.visible ? Math.max(0, card.width - 2 * card.horizontalPadding) : implicitWidth
        spacing: 9
    }
}

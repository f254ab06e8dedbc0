import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// The companion's card: a padded column on a rounded fill with a thin outline.
Rectangle {
    id: card
    default property alias content: column.data
    property color fill: Qt.rgba(1, 1, 1, 0.74)
    property color outline: Theme.stroke
    property int padding: 16
    property alias spacing: column.spacing

    radius: 16
    color: fill
    border.width: 1
    border.color: outline
    implicitHeight: column.implicitHeight + 2 * padding
    implicitWidth: column.implicitWidth + 2 * padding

    ColumnLayout {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: 12
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One statistic tile of the rail's live context.
Rectangle {
    id: tile
    property string label
    property string value

    Layout.fillWidth: true
    Layout.preferredWidth: 10
    Layout.fillHeight: true
    implicitHeight: column.implicitHeight + 20
    radius: 12
    color: Qt.rgba(1, 1, 1, 0.66)
    border.color: Theme.withOpacity(Theme.stroke, 0.82)

    ColumnLayout {
        id: column
        x: 10
        y: 10
        width: tile.width - 20
        spacing: 4
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: tile.label
            textFormat: Text.PlainText
            font.family: Theme.roundedFamily
            font.pixelSize: 10
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            color: Theme.mutedInk
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "miniStatValue"
            text: tile.value
            textFormat: Text.PlainText
            font: Theme.rounded(12, Font.Bold)
            color: Theme.ink
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}

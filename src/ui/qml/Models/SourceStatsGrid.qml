import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// Value-over-label tiles, as many to a row as fit at 92 points or more each.
GridLayout {
    id: grid
    property var items: []  // {label, value}
    columns: Math.max(1, Math.floor((width + columnSpacing) / (92 + columnSpacing)))
    columnSpacing: 8
    rowSpacing: 8

    Repeater {
        model: grid.items
        Rectangle {
            id: stat
            required property var modelData
            required property int index
            objectName: "models.stat." + modelData.label
            radius: 18
            color: Qt.rgba(1, 1, 1, 0.74)
            implicitHeight: tile.implicitHeight + 20
            Layout.fillWidth: true
            Layout.minimumWidth: 92
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.label + ": " + modelData.value
            ColumnLayout {
                id: tile
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 4
                Text {
                    objectName: "models.stat." + stat.modelData.label + ".value"
                    text: stat.modelData.value
                    textFormat: Text.PlainText
                    font: Theme.uiSmall
                    color: Theme.ink
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    Layout.fillWidth: true
                }
                Text {
                    text: stat.modelData.label
                    textFormat: Text.PlainText
                    font: Theme.rounded(11, Font.Medium)
                    color: Theme.mutedInk
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    Layout.fillWidth: true
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// Value-over-label tiles, as many to a row as fit at minimumTileWidth points or more each.
GridLayout {
    id: grid
    property var items: []  // {label, value}
    property real minimumTileWidth: 92
    property string namePrefix: "models.stat"  // a tile is "<prefix>.<label>", its value "<prefix>.<label>.value"
    property font valueFont: Theme.rounded(Theme.uiSmall.pixelSize, Font.Bold)
    property font labelFont: Theme.rounded(11, Font.Medium)
    property real tilePadding: 10
    // No more columns than tiles: a short row of tiles spreads over the whole width.
    columns: Math.max(1, Math.min(items.length, Math.floor((width + columnSpacing) / (minimumTileWidth + columnSpacing))))
    columnSpacing: 8
    rowSpacing: 8

    Repeater {
        model: grid.items
        Rectangle {
            id: stat
            required property var modelData
            required property int index
            objectName: grid.namePrefix + "." + modelData.label
            radius: 18
            color: Qt.rgba(1, 1, 1, 0.74)
            implicitHeight: tile.implicitHeight + grid.tilePadding * 2
            Layout.fillWidth: true
            Layout.minimumWidth: grid.minimumTileWidth
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.label + ": " + modelData.value
            ColumnLayout {
                id: tile
                x: grid.tilePadding
                y: grid.tilePadding
                width: parent.width - grid.tilePadding * 2
                spacing: 4
                Text {
                    objectName: grid.namePrefix + "." + stat.modelData.label + ".value"
                    text: stat.modelData.value
                    textFormat: Text.PlainText
                    font: grid.valueFont
                    color: Theme.ink
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    Layout.fillWidth: true
                }
                Text {
                    text: stat.modelData.label
                    textFormat: Text.PlainText
                    font: grid.labelFont
                    color: Theme.mutedInk
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    Layout.fillWidth: true
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One tile of the self map: its symbol, value and title, and up to three lines of detail.
Rectangle {
    id: tile
    property string title
    property string value
    property string detail
    property string symbol

    implicitHeight: column.implicitHeight + 26
    radius: 18
    color: Qt.rgba(1, 1, 1, 0.72)
    border.color: Theme.stroke
    border.width: 1

    ColumnLayout {
        id: column
        x: 13
        y: 13
        width: parent.width - 26
        spacing: 9
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: 28
                implicitHeight: 28
                radius: 14
                color: Theme.withOpacity(Theme.accentSoft, 0.5)
                Symbol { anchors.centerIn: parent; name: tile.symbol; tint: Theme.accent; size: 13 }
            }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                StateText {
                    objectName: tile.objectName + ".value"
                    text: tile.value
                    font: Theme.rounded(16, Font.Black)
                    color: Theme.ink
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                StateText {
                    objectName: tile.objectName + ".title"
                    text: tile.title
                    font.family: Theme.roundedFamily
                    font.pixelSize: 10
                    font.weight: Font.Bold
                    font.capitalization: Font.AllUppercase
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
        StateText {
            objectName: tile.objectName + ".detail"
            text: tile.detail
            font: Theme.uiSmall
            maximumLineCount: 3
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
}

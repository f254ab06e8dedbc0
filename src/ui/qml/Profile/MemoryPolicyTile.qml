import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// One memory policy to choose: its title and tagline, filled with the brand colour while chosen.
PressButton {
    id: tile
    property string tagline
    property bool selected: false

    focusPolicy: Qt.StrongFocus
    implicitHeight: lines.implicitHeight + 28
    Accessible.description: tagline
    reportsChoice: true
    choiceActive: selected
    background: Rectangle {
        radius: 18
        color: tile.selected ? Theme.brandFill : Qt.rgba(1, 1, 1, 0.74)
        border.color: tile.selected ? "transparent" : Theme.stroke
        border.width: 1
    }
    contentItem: Item {
        implicitHeight: lines.implicitHeight
        ColumnLayout {
            id: lines
            x: 14
            y: 14
            width: tile.width - 28
            spacing: 6
            Text {
                text: tile.text
                textFormat: Text.PlainText
                font: Qt.font({ family: Theme.roundedFamily, pixelSize: 13, weight: Font.Bold })
                color: tile.selected ? Theme.white : Theme.ink
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Text {
                text: tile.tagline
                textFormat: Text.PlainText
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 11, weight: Font.Medium })
                color: tile.selected ? Theme.withOpacity(Theme.white, 0.9) : Theme.mutedInk
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}

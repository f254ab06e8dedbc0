import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// Capsule chips of short texts, as many columns as fit at 150 points or more each.
GridLayout {
    id: grid
    property var texts: []
    property string namePrefix: "signal"

    columns: ConnectedSourcesRules.columns(width, 150, 8)
    columnSpacing: 8
    rowSpacing: 8

    Repeater {
        model: grid.texts
        Item {
            id: cell
            required property string modelData
            implicitHeight: capsule.implicitHeight
            Layout.fillWidth: true
            Layout.preferredWidth: (grid.width - (grid.columns - 1) * grid.columnSpacing) / grid.columns
            Rectangle {
                id: capsule
                objectName: grid.namePrefix + "." + cell.modelData
                width: Math.min(cell.width, label.implicitWidth + 24)
                implicitHeight: label.implicitHeight + 20
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.74)
                Accessible.role: Accessible.StaticText
                Accessible.name: cell.modelData
                Text {
                    id: label
                    x: 12
                    y: 10
                    width: capsule.width - 24
                    text: cell.modelData
                    textFormat: Text.PlainText
                    font: Theme.uiSmall
                    color: Theme.ink
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
    }
}

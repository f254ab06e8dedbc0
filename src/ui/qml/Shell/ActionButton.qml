import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// A full-width action of the sidebar: symbol, title, on a white rounded surface.
PressButton {
    id: button
    property string title
    property string symbol

    Accessible.name: title
    implicitHeight: row.implicitHeight + 20
    opacity: enabled ? 1 : 0.5

    background: Rectangle {
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.76)
        border.color: Theme.stroke
    }
    contentItem: Item {
        RowLayout {
            id: row
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 24
            spacing: 10
            Symbol {
                name: button.symbol
                tint: Theme.ink
                size: 15
            }
            Text {
                text: button.title
                textFormat: Text.PlainText
                font: Theme.rounded(12, Font.Bold)
                color: Theme.ink
                Layout.fillWidth: true
            }
        }
    }
}

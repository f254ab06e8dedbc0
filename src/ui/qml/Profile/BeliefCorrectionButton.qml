import QtQuick
import Velmora.Ui

// The small bordered button of a belief or proposal correction; the destructive one (Forget)
// drops the accent colour for the warning red.
PressButton {
    id: button
    property bool destructive: false

    focusPolicy: Qt.StrongFocus
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 12
    background: Rectangle {
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.9)
        border.color: Theme.stroke
        border.width: 1
    }
    contentItem: Text {
        id: label
        text: button.text
        textFormat: Text.PlainText
        font: Theme.rounded(10, Font.Bold)
        color: button.destructive ? Theme.destructive : Theme.accent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}

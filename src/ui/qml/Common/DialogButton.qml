import QtQuick
import QtQuick.Controls
import Velmora.Ui

// A message box's button: the default one filled with the accent, the others outlined. It
// takes the keyboard, so Return presses the focused one; the focus ring shows which.
PressButton {
    id: button
    property bool prominent: false
    property bool destructive: false

    focusPolicy: Qt.StrongFocus
    ringsWhileFocused: true
    implicitWidth: Math.max(84, label.implicitWidth + 32)
    implicitHeight: label.implicitHeight + 16
    opacity: enabled ? 1 : 0.5

    background: Rectangle {
        radius: 10
        color: button.prominent ? (button.destructive ? Theme.clay : Theme.accent)
                                : Qt.rgba(1, 1, 1, button.down ? 0.7 : 0.94)
        border.width: button.prominent ? 0 : 1
        border.color: Theme.stroke
    }
    contentItem: Text {
        id: label
        text: button.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: Theme.rounded(13, Font.Bold)
        color: button.prominent ? Theme.white : (button.destructive ? Theme.clay : Theme.ink)
    }
}

import QtQuick
import Velmora.Ui
import QtQuick.Controls

// A plain text button in the accent colour.
PressButton {
    id: button
    Accessible.name: text
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    contentItem: Text {
        id: label
        text: button.text
        textFormat: Text.PlainText
        font: Theme.rounded(11, Font.Bold)
        color: Theme.accent
        opacity: button.enabled ? 1 : 0.45
    }
}

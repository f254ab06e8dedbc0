import QtQuick
import QtQuick.Controls
import Velmora.Ui

// "Open Data" or "Open Models" under a context item or source; nothing for other places.
PressButton {
    id: button
    property string destination: "none"
    text: ChatRules.openButtonTitle(destination)
    visible: text.length > 0
    Accessible.name: text
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    contentItem: Text {
        id: label
        text: button.text
        textFormat: Text.PlainText
        font: Theme.rounded(13, Font.Bold)
        color: Theme.accent
    }
}

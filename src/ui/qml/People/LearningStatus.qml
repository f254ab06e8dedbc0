import QtQuick
import Velmora.Ui

// A small status pill: green once the user confirmed, else in the accent colour.
Rectangle {
    id: pill
    property string text
    property bool confirmed: false
    readonly property color tint: confirmed ? Theme.systemGreen : Theme.accent

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: Theme.withOpacity(tint, 0.09)
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Text {
        id: label
        anchors.centerIn: parent
        text: pill.text
        textFormat: Text.PlainText
        font: Theme.rounded(8, Font.Black)
        color: pill.tint
    }
}

import QtQuick
import Velmora.Ui

// A small count or state chip of the profile page.
Rectangle {
    id: chip
    property string text

    implicitWidth: Math.min(label.implicitWidth, 320) + 24
    implicitHeight: label.implicitHeight + 16
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.72)
    border.color: Theme.stroke
    border.width: 1

    Text {
        id: label
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        x: 12
        y: 8
        width: chip.width - 24
        text: chip.text
        textFormat: Text.PlainText
        font: Theme.rounded(11, Font.Bold)
        color: Theme.ink
        wrapMode: Text.Wrap
        maximumLineCount: 2
    }
}

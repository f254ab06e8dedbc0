import QtQuick
import Velmora.Ui

// A small count or state chip of the profile page: its text in small muted type, centred, on
// at most two lines.
Rectangle {
    id: chip
    property string text

    implicitWidth: Math.min(label.implicitWidth, 320) + 24
    implicitHeight: label.implicitHeight + 16
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.72)

    Text {
        id: label
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        x: 12
        y: 8
        width: chip.width - 24
        text: chip.text
        textFormat: Text.PlainText
        font: Theme.uiSmall
        color: Theme.mutedInk
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
    }
}

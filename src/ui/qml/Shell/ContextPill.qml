import QtQuick
import Velmora.Ui

// A capsule chip of the rail.
Rectangle {
    id: pill
    property string text
    property color tint: Theme.accent

    implicitWidth: Math.min(label.implicitWidth, 240) + 18
    implicitHeight: label.implicitHeight + 12
    radius: height / 2
    color: Theme.withOpacity(tint, 0.12)
    border.color: Theme.withOpacity(tint, 0.18)

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        id: label
        x: 9
        y: 6
        width: pill.width - 18
        text: pill.text
        textFormat: Text.PlainText
        font: Theme.rounded(10, Font.Bold)
        color: Theme.ink
        maximumLineCount: 2
        elide: Text.ElideRight
        wrapMode: Text.Wrap
    }
}

import QtQuick
import Velmora.Ui

// A small status chip under a reply or a thinking placeholder.
Rectangle {
    id: chip
    property string text
    property int maximumLineCount: 1

    implicitWidth: Math.min(label.implicitWidth, 260) + 16
    implicitHeight: label.implicitHeight + 12
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.8)

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        id: label
        x: 8
        y: 6
        width: chip.width - 16
        text: chip.text
        textFormat: Text.PlainText
        font: Theme.rounded(10, Font.DemiBold)
        color: Theme.mutedInk
        maximumLineCount: chip.maximumLineCount
        wrapMode: Text.Wrap
        elide: Text.ElideRight
    }
}

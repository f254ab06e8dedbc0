import QtQuick
import Velmora.Ui

// A short capsule label; the fit badge is the same in ink.
Rectangle {
    id: badge
    property string text
    property color textColor: Theme.accent

    implicitWidth: Math.min(label.implicitWidth, 240) + 16
    implicitHeight: label.implicitHeight + 10
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.74)
    border.color: Theme.stroke
    border.width: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, 240)
        text: badge.text
        textFormat: Text.PlainText
        font: Theme.rounded(10, Font.Bold)
        color: badge.textColor
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}

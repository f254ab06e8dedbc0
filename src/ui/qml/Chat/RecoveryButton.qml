import QtQuick
import QtQuick.Controls
import Velmora.Ui

// A capsule button of the recovery card, primary (accent fill) or secondary (white).
AbstractButton {
    id: button
    property bool primary: false
    Accessible.name: text
    implicitWidth: label.implicitWidth + 28
    implicitHeight: label.implicitHeight + 24
    opacity: enabled ? 1 : 0.55
    background: Rectangle {
        radius: height / 2
        color: button.primary ? Theme.brandFill : Qt.rgba(1, 1, 1, 0.78)
    }
    contentItem: Text {
        id: label
        text: button.text
        textFormat: Text.PlainText
        font: Theme.rounded(13, Font.Bold)
        color: button.primary ? "white" : Theme.ink
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}

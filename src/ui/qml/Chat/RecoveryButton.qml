import QtQuick
import QtQuick.Controls
import Velmora.Ui

// A capsule button of the recovery card, primary (accent fill) or secondary (white).
PressButton {
    id: button
    property bool primary: false
    Accessible.name: text
    implicitWidth: label.implicitWidth + 28
    implicitHeight: label.implicitHeight + 24
    opacity: enabled ? 1 : 0.55
    background: Rectangle {
        radius: height / 2
        // The secondary pill keeps a tinted fill and an outline so it reads as a button on the white card.
        color: button.primary ? Theme.brandFill : Theme.withOpacity(Theme.accentSoft, 0.18)
        border.color: button.primary ? "transparent" : Theme.withOpacity(Theme.accent, 0.45)
        border.width: 1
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

import QtQuick
import Velmora.Ui

// A source filter chip of the vault browser; filled while selected.
PressButton {
    id: chip
    property bool selected: false

    focusPolicy: Qt.StrongFocus
    implicitWidth: Math.min(label.implicitWidth, 240) + 24
    implicitHeight: label.implicitHeight + 18
    reportsChoice: true
    choiceActive: selected
    background: Rectangle {
        radius: height / 2
        color: chip.selected ? Theme.brandFill : Qt.rgba(1, 1, 1, 0.74)
        border.color: chip.selected ? "transparent" : Theme.stroke
        border.width: 1
    }
    contentItem: Text {
        id: label
        text: chip.text
        textFormat: Text.PlainText
        font: Theme.rounded(11, Font.Bold)
        color: chip.selected ? Theme.white : Theme.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
    }
}

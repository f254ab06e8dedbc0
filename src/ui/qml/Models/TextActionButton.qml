import QtQuick
import QtQuick.Controls
import Velmora.Ui

// A text button in the accent colour, leading-aligned, at most two lines.
PressButton {
    id: control
    property color textColor: Theme.accent
    property font labelFont: Theme.uiSmall

    focusPolicy: Qt.StrongFocus
    padding: 2
    implicitWidth: Math.min(label.implicitWidth, 420) + 2 * padding
    implicitHeight: label.implicitHeight + 2 * padding
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Text {
        id: label
        text: control.text
        textFormat: Text.PlainText
        font.family: control.labelFont.family
        font.pixelSize: control.labelFont.pixelSize
        font.weight: control.labelFont.weight
        color: control.textColor
        wrapMode: Text.Wrap
        maximumLineCount: 2
        width: Math.min(implicitWidth, 420)
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// A wrapping line of the companion's text, read by a screen reader as it is shown.
Text {
    property int size: 12
    property int weight: Font.Medium
    property color tint: Theme.mutedInk

    textFormat: Text.PlainText
    font: Theme.rounded(size, weight)
    color: tint
    wrapMode: Text.Wrap
    Layout.fillWidth: true
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}

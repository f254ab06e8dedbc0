import QtQuick
import Velmora.Ui
import QtQuick.Layouts

// The small brand mark: five care marks and an upper-cased caption.
RowLayout {
    id: signal
    property string label
    property bool onDark: false

    spacing: 8

    Row {
        spacing: 3
        Layout.alignment: Qt.AlignVCenter
        Repeater {
            model: [[4, Theme.accent], [9, Theme.clay], [4, Theme.careWarm], [7, Theme.clay], [4, Theme.mint]]
            Rectangle {
                required property var modelData
                width: modelData[0]
                height: 4
                radius: 2
                color: modelData[1]
            }
        }
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "careSignalCaption"
        text: signal.label
        textFormat: Text.PlainText
        font.family: Theme.roundedFamily
        font.pixelSize: 9
        font.weight: Font.Bold
        font.letterSpacing: 0.8
        font.capitalization: Font.AllUppercase
        color: signal.onDark ? Qt.rgba(1, 1, 1, 0.54) : Theme.mutedInk
        Layout.alignment: Qt.AlignVCenter
    }
}

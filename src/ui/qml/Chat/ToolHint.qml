import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// Confirms a loaded starter or an armed lens, with "Clear" at the row's end.
Rectangle {
    id: hint
    property string symbol
    property string title
    property string detail
    signal clear()

    implicitHeight: column.implicitHeight + 18
    radius: 16
    color: Qt.rgba(1, 1, 1, 0.9)
    border.color: Theme.composerStroke

    ColumnLayout {
        id: column
        x: 12
        y: 9
        width: Math.max(0, hint.width - 24)
        spacing: 8
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 24
                implicitHeight: 24
                radius: 12
                color: Theme.withOpacity(Theme.accent, 0.12)
                Symbol { anchors.centerIn: parent; name: hint.symbol; tint: Theme.accent; size: 12 }
            }
            ColumnLayout {
                spacing: 3
                Layout.fillWidth: true
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: hint.objectName + ".title"
                    text: hint.title
                    textFormat: Text.PlainText
                    font: Theme.rounded(12, Font.Bold)
                    color: Theme.ink
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: hint.objectName + ".detail"
                    text: hint.detail
                    textFormat: Text.PlainText
                    font: Theme.rounded(11, Font.Medium)
                    color: Theme.mutedInk
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            PressButton {
                objectName: hint.objectName + ".clear"
                text: qsTr("Clear")
                Accessible.name: qsTr("Clear %1").arg(hint.title)
                implicitWidth: clearLabel.implicitWidth
                implicitHeight: clearLabel.implicitHeight
                Layout.alignment: Qt.AlignTop
                onClicked: hint.clear()
                contentItem: Text {
                    id: clearLabel
                    text: qsTr("Clear")
                    font: Theme.rounded(11, Font.Bold)
                    color: Theme.accent
                }
            }
        }
    }
}

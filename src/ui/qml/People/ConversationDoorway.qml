import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// The dossier's wide invitation to talk with Tolva about the person; the whole card presses.
PressButton {
    id: doorway
    property var person: ({})

    objectName: "conversationDoorway"
    text: "Talk with Tolva about " + (person.name ?? "")
    focusPolicy: Qt.StrongFocus
    implicitHeight: row.implicitHeight + 38

    background: Rectangle {
        radius: 22
        color: Theme.withOpacity(Theme.accentSoft, 0.45)
        border.width: 1
        border.color: Theme.withOpacity(Theme.accent, 0.12)
    }
    contentItem: Item {
        RowLayout {
            id: row
            x: 19
            width: parent.width - 38
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            Rectangle {
                implicitWidth: 48
                implicitHeight: 48
                radius: 16
                color: Qt.rgba(1, 1, 1, 0.85)
                Symbol { anchors.centerIn: parent; name: "bubble.left.and.bubble.right"; tint: Theme.accent; size: 21 }
            }
            ColumnLayout {
                spacing: 5
                Layout.fillWidth: true
                Text {
                    text: "A little closer"
                    textFormat: Text.PlainText
                    font: Theme.serif(21, Font.Medium)
                    color: Theme.ink
                }
                Text {
                    Layout.fillWidth: true
                    text: "Find the words, make a plan, or think it through with Tolva."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.rounded(12, Font.Medium)
                    color: Theme.mutedInk
                }
            }
            Symbol { name: "arrow.up.right"; tint: Theme.accent; size: 15; Layout.leftMargin: 8 }
        }
    }
}

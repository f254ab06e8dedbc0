import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Shown when the projection found nobody: an invitation to add a first person.
Rectangle {
    id: card
    required property AppModel appModel

    objectName: "emptyPeopleState"
    implicitHeight: column.implicitHeight + 44
    radius: 24
    color: Qt.rgba(1, 1, 1, 0.82)
    border.color: Theme.stroke

    ColumnLayout {
        id: column
        x: 22
        y: 22
        width: card.width - 44
        spacing: 13
        RowLayout {
            spacing: 8
            Symbol {
                name: "person.crop.circle.badge.plus"
                tint: Theme.ink
                size: 18
            }
            Text {
                objectName: "emptyPeopleTitle"
                text: "No people connected yet"
                textFormat: Text.PlainText
                font: Theme.rounded(17, Font.Bold)
                color: Theme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        Text {
            Layout.fillWidth: true
            text: "Add one familiar Messages thread first. Tolva will then look for that same confirmed name across the other sources you approved, without guessing from phone numbers, handles, or browser activity."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.rounded(12, Font.Medium)
            color: Theme.mutedInk
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ConnectionActionButton {
            objectName: "addFirstPersonButton"
            text: "Add the first person"
            symbol: "arrow.right"
            prominent: true
            onClicked: card.appModel.people.isShowingMessagesSource = true
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// A name heard in the local chats; Connect looks for the thread that matches it.
Rectangle {
    id: row
    required property var candidate
    required property CompanionState screen

    objectName: "mentionRow." + candidate.name
    radius: 13
    color: Qt.rgba(1, 1, 1, 0.56)
    border.width: 1
    border.color: Theme.stroke
    implicitHeight: content.implicitHeight + 20

    RowLayout {
        id: content
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 10
        Rectangle {
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            radius: 15
            color: Qt.rgba(1, 1, 1, 0.82)
            border.width: 1
            border.color: Theme.withOpacity(Theme.accent, 0.24)
            Text {
                anchors.centerIn: parent
                text: MessagesRules.initials(row.candidate.name)
                textFormat: Text.PlainText
                font: Theme.rounded(10, Font.Black)
                color: Theme.accent
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            CardText { text: row.candidate.name; weight: Font.Bold; tint: Theme.ink }
            CardText {
                text: MessagesRules.mentionLine(row.candidate.mentionCount)
                size: 9
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        CompanionButton {
            objectName: "connectMention." + row.candidate.name
            Layout.leftMargin: 8
            text: "Connect"
            kind: "bordered"
            small: true
            onClicked: row.screen.appModel.messagesCompanion.focusMentionedPerson(row.screen.controller, row.candidate.name)
        }
    }
}

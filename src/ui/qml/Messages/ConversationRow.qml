import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One conversation of the list; pressing it selects it.
PressButton {
    id: row
    required property var conversation
    required property MessagesCompanionController controller
    property bool reduceMotion: false
    readonly property bool selected: row.controller.selectedConversationID !== undefined
                                     && row.controller.selectedConversationID === row.conversation.id
    readonly property string dateText: MessagesRules.abbreviatedDate(row.conversation.lastMessageAt)

    objectName: "conversationRow." + row.conversation.id
    text: row.conversation.shownTitle
    focusPolicy: Qt.StrongFocus
    implicitHeight: content.implicitHeight + 24
    reportsChoice: true
    choiceActive: selected
    scale: selected ? 1.015 : 1
    Behavior on scale { enabled: !row.reduceMotion; SpringAnimation { spring: 4; damping: 0.4 } }
    onClicked: row.controller.selectConversation(row.conversation.id)

    background: Rectangle {
        radius: 16
        color: row.selected ? Theme.withOpacity(Theme.accentSoft, 0.52) : Qt.rgba(1, 1, 1, 0.62)
        border.width: 1
        border.color: row.selected ? Theme.withOpacity(Theme.accent, 0.55) : Theme.stroke
        SoftShadow {
            objectName: "selectedRowShadow"
            anchors.fill: parent
            z: -1
            visible: row.selected
            radius: 16
            color: Theme.withOpacity(Theme.accent, 0.1)
            blur: 10
            offsetY: 5
        }
    }
    contentItem: Item {
        RowLayout {
            id: content
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 11
            ConversationAvatar {
                picture: row.conversation.avatar
                name: row.conversation.title
            }
            ColumnLayout {
                spacing: 5
                Layout.fillWidth: true
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    Text {
                        objectName: "conversationRowTitle." + row.conversation.id
                        text: row.conversation.shownTitle
                        textFormat: Text.PlainText
                        font: Theme.rounded(13, Font.Bold)
                        color: Theme.ink
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Text {
                        visible: row.dateText.length > 0
                        text: row.dateText
                        textFormat: Text.PlainText
                        font: Theme.rounded(9, Font.Medium)
                        color: Theme.mutedInk
                    }
                    // Comes and goes growing from its centre and fading.
                    Symbol {
                        objectName: "selectedCheckMark"
                        readonly property real shown: row.selected ? 1 : 0
                        visible: opacity > 0
                        opacity: shown
                        scale: Math.max(shown, 0.00001)
                        Behavior on opacity { enabled: !row.reduceMotion; SpringAnimation { spring: 4; damping: 0.4; epsilon: 0.01 } }
                        Behavior on scale { enabled: !row.reduceMotion; SpringAnimation { spring: 4; damping: 0.4; epsilon: 0.01 } }
                        name: "checkmark.circle.fill"
                        tint: Theme.accent
                        size: 13
                    }
                }
                Text {
                    text: MessagesRules.conversationCountLine(row.conversation.sentMessageCount, row.conversation.messageCount)
                    textFormat: Text.PlainText
                    font: Theme.rounded(10, Font.DemiBold)
                    color: Theme.mutedInk
                }
                Text {
                    objectName: "matchedFromContacts"
                    visible: row.conversation.contactNames.length > 0
                    text: "Matched from Contacts \u2022 not linked yet"
                    textFormat: Text.PlainText
                    font: Theme.rounded(9, Font.DemiBold)
                    color: Theme.accent
                }
            }
        }
    }
}

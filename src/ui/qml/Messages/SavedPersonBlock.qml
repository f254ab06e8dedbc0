import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One saved person: avatar, name and role, what is linked, Forget; then the approved notes
// about them and, with linked photos, the local photo look.
ColumnLayout {
    id: block
    required property var person
    required property CompanionState screen
    readonly property AppModel appModel: screen.appModel
    readonly property MessagesCompanionController controller: screen.controller
    readonly property var photos: person.photoAssetIdentifiers || []
    // Read again whenever the loaded conversations change.
    readonly property var loadedConversation: controller.conversations.length >= 0
                                              ? controller.conversationVariant(person.messagesConversationID) : undefined
    readonly property var conversation: loadedConversation === undefined ? null : loadedConversation
    readonly property var notes: MessagesRules.personNotes(appModel.people.relationshipReplaySource, person.id)
    readonly property var visionDraft: appModel.relationshipVisionDrafts[person.id]
    readonly property string activeVisionID: appModel.activeRelationshipVisionPersonID
    readonly property bool looking: activeVisionID === person.id
    readonly property bool busyElsewhere: activeVisionID.length > 0 && !looking

    objectName: "savedPerson." + person.id
    spacing: 9
    Layout.topMargin: 4

    RowLayout {
        spacing: 10
        Layout.fillWidth: true
        ConversationAvatar {
            size: 38
            picture: block.conversation ? block.conversation.avatar : ""
            name: block.conversation ? block.conversation.title : block.person.name
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            RowLayout {
                spacing: 7
                Text {
                    objectName: "savedPersonName"
                    text: block.person.name
                    textFormat: Text.PlainText
                    font: Theme.rounded(12, Font.Bold)
                    color: Theme.ink
                    elide: Text.ElideRight
                    Layout.maximumWidth: 260
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                RoleMenu {
                    objectName: "savedRoleMenu." + block.person.id
                    role: block.person.relationshipRole
                    size: 8
                    ToolTip.text: "Change how Tolva understands this relationship"
                    ToolTip.visible: hovered
                    onChosen: role => block.appModel.messagesCompanion.updatePersonRole(block.controller, block.person.id, role)
                }
            }
            CardText {
                objectName: "connectionSummary"
                text: MessagesRules.connectionSummary(block.person.relationshipRole, block.person.aliases || [], block.photos.length)
                size: 10
            }
        }
        PhotoReferenceStack {
            visible: block.photos.length > 0
            identifiers: block.photos
            thumbnails: block.appModel.messagesCompanion.photoThumbnails
            size: 25
        }
        CompanionButton {
            objectName: "forgetPerson." + block.person.id
            text: "Forget"
            kind: "borderless"
            onClicked: block.screen.personPendingRemoval = block.person
        }
    }

    // What the system understands: the first approved notes about this person.
    Rectangle {
        objectName: "understanding." + block.person.id
        visible: block.notes.length > 0
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.48)
        Layout.fillWidth: true
        implicitHeight: notesColumn.implicitHeight + 20
        ColumnLayout {
            id: notesColumn
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 6
            CardText { text: "WHAT TOLVA UNDERSTANDS"; size: 8; weight: Font.Black; tint: Theme.accent }
            Repeater {
                model: block.notes
                delegate: RowLayout {
                    id: note
                    required property var modelData
                    spacing: 7
                    Layout.fillWidth: true
                    Symbol { name: "sparkle"; tint: Theme.accent; size: 8; Layout.alignment: Qt.AlignTop; Layout.topMargin: 2 }
                    CardText { text: note.modelData.preview; size: 9 }
                }
            }
        }
    }

    VisionControls {
        visible: block.photos.length > 0
        person: block.person
        appModel: block.appModel
        looking: block.looking
        busyElsewhere: block.busyElsewhere
        draft: block.visionDraft
        Layout.fillWidth: true
    }
}

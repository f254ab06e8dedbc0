import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The person form: name, aliases, role, the identity bridge and the photos, with what the
// explicit link means. Values live in the companion controller.
CompanionCard {
    id: card
    required property CompanionState screen
    readonly property MessagesCompanionController controller: screen.controller
    readonly property var conversation: controller.selectedConversation
    readonly property bool showsContactHint: conversation !== undefined && conversation.contactNames.length > 0
        && screen.appModel.relationshipPeople.length >= 0
        && screen.appModel.people.personForConversation(conversation.id) === undefined

    objectName: "personIdentityCard"
    fill: Theme.withOpacity(Theme.accentSoft, 0.3)
    outline: Theme.withOpacity(Theme.accent, 0.28)

    RowLayout {
        spacing: 10
        Symbol { name: "person.crop.circle.badge.link"; tint: Theme.accent; size: 18 }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            CardText { text: "Who is this?"; size: 14; weight: Font.Bold; tint: Theme.ink; Accessible.role: Accessible.Heading }
            CardText { text: "Give Tolva one warm, correctable thread through your life."; size: 11 }
        }
    }
    TextField {
        objectName: "personNameField"
        placeholderText: "Name you use, like Maya or Jordan"
        text: card.controller.personName
        onTextEdited: card.controller.personName = text
        font: Theme.rounded(13, Font.Medium)
        Layout.fillWidth: true
        Accessible.role: Accessible.EditableText
        Accessible.name: placeholderText
    }
    RowLayout {
        objectName: "contactHint"
        visible: card.showsContactHint
        spacing: 6
        Layout.fillWidth: true
        Symbol { name: "person.crop.circle.badge.questionmark"; tint: Theme.accent; size: 10 }
        CardText {
            text: "Suggested from Contacts for display. Confirm or edit it before saving the identity link."
            size: 9
            weight: Font.DemiBold
            tint: Theme.accent
        }
    }
    TextField {
        objectName: "aliasesField"
        placeholderText: "Other names or nicknames, separated by commas"
        text: card.controller.aliasesText
        onTextEdited: card.controller.aliasesText = text
        font: Theme.rounded(13, Font.Medium)
        Layout.fillWidth: true
        Accessible.role: Accessible.EditableText
        Accessible.name: placeholderText
    }

    // The role block.
    Rectangle {
        radius: 13
        color: Qt.rgba(1, 1, 1, 0.48)
        Layout.fillWidth: true
        implicitHeight: roleRow.implicitHeight + 20
        RowLayout {
            id: roleRow
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 11
            Rectangle {
                Layout.preferredWidth: 34
                Layout.preferredHeight: 34
                radius: 11
                color: Qt.rgba(1, 1, 1, 0.78)
                Symbol { anchors.centerIn: parent; name: MessagesRules.roleSymbol(card.controller.selectedRelationshipRole); tint: Theme.accent; size: 15 }
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                CardText { text: "How do they fit into your life?"; size: 11; weight: Font.Bold; tint: Theme.ink }
                CardText {
                    objectName: "roleExplanation"
                    text: card.controller.draft === undefined ? "Choose now, or let Tolva suggest a label after local analysis."
                                                             : "Tolva made a private suggestion from your words. Confirm or change it."
                    size: 9
                }
            }
            RoleMenu {
                objectName: "personRoleMenu"
                role: card.controller.selectedRelationshipRole
                wide: true
                size: 10
                onChosen: role => card.controller.selectedRelationshipRole = role
            }
        }
    }

    IdentityBridge {
        personName: card.controller.personName
        photoCount: card.controller.photoAssetIdentifiers.length
        pulse: card.screen.heroPulse && !card.screen.reduceMotion
        phase: card.screen.pulse
        reduceMotion: card.screen.reduceMotion
        Layout.fillWidth: true
    }

    PersonPhotoPicker {
        screen: card.screen
        Layout.fillWidth: true
    }

    CardText {
        text: "Tolva uses only this explicit link to connect what you said about them, the right Messages thread, and Photos you picked. It will never guess that matching names or similar faces are the same person."
        size: 10
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// What the system keeps about people: names heard in the local chats, then each saved person
// with their role, summary, approved notes and photo look; forgetting and clearing ask first.
CompanionCard {
    id: card
    required property CompanionState screen
    readonly property AppModel appModel: screen.appModel
    readonly property var mentions: appModel.people.relationshipMentionCandidates
    readonly property var people: appModel.relationshipPeople

    objectName: "savedPeopleCard"
    fill: Theme.withOpacity(Theme.accentSoft, 0.3)
    outline: "transparent"

    RowLayout {
        spacing: 12
        Layout.fillWidth: true
        Symbol {
            objectName: "savedPeopleSymbol"
            name: card.appModel.people.hasRelationshipReplay || card.mentions.length > 0 ? "person.2.fill" : "person.2"
            tint: Theme.accent
            size: 18
        }
        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            CardText { text: "Your relationship constellation"; size: 13; weight: Font.Bold; tint: Theme.ink; Accessible.role: Accessible.Heading }
            CardText {
                objectName: "savedPeopleSummary"
                text: MessagesRules.savedHeaderLine(card.mentions.length, card.appModel.people.relationshipReplaySummary)
                size: 11
            }
        }
        CompanionButton {
            objectName: "clearSavedButton"
            visible: card.appModel.people.hasRelationshipReplay
            text: "Clear saved"
            kind: "borderless"
            onClicked: card.screen.isShowingClearConfirmation = true
        }
    }

    ColumnLayout {
        objectName: "namesHeard"
        visible: card.mentions.length > 0
        spacing: 8
        Layout.fillWidth: true
        ColumnLayout {
            spacing: 4
            Layout.topMargin: 4
            Layout.fillWidth: true
            CardText { text: "NAMES TOLVA HAS HEARD"; size: 9; weight: Font.Black; tint: Theme.accent; Accessible.role: Accessible.Heading }
            CardText {
                text: "Little hints from your private Tolva chats\u2014not identities. Connect the right thread when you recognize someone, or leave them alone."
                size: 10
            }
        }
        Repeater {
            model: card.mentions
            delegate: MentionedPersonRow {
                required property var modelData
                candidate: modelData
                screen: card.screen
                Layout.fillWidth: true
            }
        }
    }

    CardText {
        objectName: "connectedByYouHeading"
        visible: card.people.length > 0
        text: "CONNECTED BY YOU"
        size: 9
        weight: Font.Black
        tint: Theme.accent
        Layout.topMargin: card.mentions.length > 0 ? 10 : 4
        Accessible.role: Accessible.Heading
    }
    Repeater {
        model: card.people
        delegate: SavedPersonBlock {
            required property var modelData
            person: modelData
            screen: card.screen
            Layout.fillWidth: true
        }
    }
}

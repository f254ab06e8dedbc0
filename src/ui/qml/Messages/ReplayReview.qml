import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The review of one draft: which insights the system may remember, the person form, and
// saving the person with them or discarding the draft.
ColumnLayout {
    id: review
    required property CompanionState screen
    readonly property MessagesCompanionController controller: screen.controller
    readonly property var draft: controller.draft === undefined ? ({ analyzedSentMessageCount: 0, dateRangeLabel: "", insights: [] }) : controller.draft

    objectName: "replayReview"
    spacing: 18

    ColumnLayout {
        spacing: 5
        Layout.fillWidth: true
        CardText { text: "Choose what Tolva remembers"; size: 21; weight: Font.Bold; tint: Theme.ink; Accessible.role: Accessible.Heading }
        CardText {
            objectName: "reviewSubtitle"
            text: MessagesRules.reviewSubtitle(review.draft.analyzedSentMessageCount, review.draft.dateRangeLabel)
            weight: Font.DemiBold
        }
    }
    PersonIdentityCard {
        screen: review.screen
        Layout.fillWidth: true
    }
    Repeater {
        model: review.draft.insights
        delegate: InsightCard {
            id: insightDelegate
            required property var modelData
            required property int index
            insight: modelData
            controller: review.controller
            reduceMotion: review.screen.reduceMotion
            Layout.fillWidth: true
            // Each card rises in a little after the one above it.
            opacity: 0
            Component.onCompleted: entrance.start()
            SequentialAnimation {
                id: entrance
                PauseAnimation { duration: review.screen.reduceMotion ? 0 : 35 * insightDelegate.index }
                NumberAnimation { target: insightDelegate; property: "opacity"; to: 1; duration: review.screen.reduceMotion ? 0 : 260 }
            }
        }
    }
    RowLayout {
        spacing: 10
        CompanionButton {
            objectName: "saveReplayButton"
            text: "Connect person + keep these"
            symbol: "person.crop.circle.badge.checkmark"
            enabled: review.controller.selectedInsightIDs.length > 0 && MessagesRules.isUsableName(review.controller.personName)
            onClicked: review.screen.appModel.messagesCompanion.saveReplay(review.controller)
        }
        CompanionButton {
            objectName: "discardDraftButton"
            text: "Discard"
            kind: "bordered"
            onClicked: review.controller.discardDraft()
        }
    }
    CardText {
        text: "Saving keeps the relationship label you chose, name, aliases, chosen Photo references, and approved pattern summaries. The Messages thread title, raw text, and image pixels are not copied into Tolva's memory."
        size: 11
    }
}

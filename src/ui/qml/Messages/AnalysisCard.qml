import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The selected conversation: who the person is (saved now or later), and the optional
// analysis of the user's own sent messages within a chosen window.
CompanionCard {
    id: card
    required property CompanionState screen
    readonly property MessagesCompanionController controller: screen.controller
    readonly property var conversation: controller.selectedConversation === undefined ? ({ id: -1, title: "", shownTitle: "" }) : controller.selectedConversation
    // Read again whenever the saved people change.
    readonly property bool hasSavedPerson: screen.appModel.relationshipPeople.length >= 0
                                           && screen.appModel.people.personForConversation(conversation.id) !== undefined

    objectName: "analysisCard"
    padding: 22
    radius: 20
    spacing: 18

    ColumnLayout {
        spacing: 5
        Layout.fillWidth: true
        CardText { text: "Is this one of your people?"; size: 21; weight: Font.Bold; tint: Theme.ink; Accessible.role: Accessible.Heading }
        CardText { objectName: "analysisConversationTitle"; text: card.conversation.shownTitle; size: 13; weight: Font.DemiBold }
    }

    PersonIdentityCard {
        screen: card.screen
        Layout.fillWidth: true
    }

    CompanionButton {
        objectName: "connectPersonButton"
        text: MessagesRules.connectPersonTitle(card.hasSavedPerson)
        symbol: "heart.circle.fill"
        enabled: MessagesRules.isUsableName(card.controller.personName)
        Layout.fillWidth: true
        onClicked: card.screen.appModel.messagesCompanion.savePersonLink(card.controller, card.conversation.id)
    }
    CardText {
        text: "You can connect the person now and analyze Messages later. The link immediately lets local Tolva understand that this name in your chat refers to this thread."
        size: 10
    }
    Rectangle { color: Theme.stroke; Layout.fillWidth: true; Layout.preferredHeight: 1 }
    CardText { text: "Optional: learn from how you showed up"; size: 14; weight: Font.Bold; tint: Theme.ink }

    RowLayout {
        objectName: "windowPicker"
        spacing: 0
        Accessible.role: Accessible.PageTabList
        Accessible.name: "Window"
        Repeater {
            model: [{ window: "ninetyDays", title: "90 days" }, { window: "oneYear", title: "1 year" },
                    { window: "allTime", title: "All time" }]
            delegate: PressButton {
                id: segment
                required property var modelData
                readonly property bool chosen: card.controller.selectedWindow === modelData.window
                objectName: "window." + modelData.window
                text: modelData.title
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.PageTab
                reportsChoice: true
                choiceActive: chosen
                implicitWidth: 96
                implicitHeight: 28
                onClicked: card.controller.selectedWindow = modelData.window
                background: Rectangle {
                    radius: 8
                    color: segment.chosen ? Theme.white : Theme.withOpacity(Theme.ink, 0.05)
                    border.width: segment.chosen ? 1 : 0
                    border.color: Theme.stroke
                }
                contentItem: Text {
                    text: segment.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: Theme.rounded(12, segment.chosen ? Font.Bold : Font.Medium)
                    color: Theme.ink
                }
            }
        }
    }

    // The chosen range holds none of this thread's messages (a copy of an old database): the
    // picker says so and offers the narrowest range that holds its last message.
    RowLayout {
        id: windowHint
        objectName: "windowHint"
        readonly property string holding: MessagesRules.windowHoldingLastMessage(card.conversation.lastMessageAt,
                                                                                 card.controller.selectedWindow)
        visible: holding.length > 0
        spacing: 10
        Layout.fillWidth: true
        Symbol { name: "calendar"; tint: Theme.mutedInk; size: 12; Layout.alignment: Qt.AlignTop }
        CardText {
            objectName: "windowHintText"
            text: windowHint.visible ? MessagesRules.windowHint(card.conversation.lastMessageAt) : ""
        }
        CompanionButton {
            objectName: "useWindowButton"
            text: MessagesRules.useWindowTitle(windowHint.holding)
            kind: "bordered"
            small: true
            onClicked: card.controller.selectedWindow = windowHint.holding
        }
    }

    ColumnLayout {
        spacing: 10
        Layout.fillWidth: true
        Repeater {
            model: ["Incoming message bodies are redacted in the database query.",
                    "Pattern extraction uses your sent messages only and runs on this Mac.",
                    "Only summaries you approve can reach the active local model."]
            delegate: RowLayout {
                id: assurance
                required property string modelData
                spacing: 8
                Layout.fillWidth: true
                Symbol { name: "checkmark.circle.fill"; tint: Theme.mutedInk; size: 12; Layout.alignment: Qt.AlignTop }
                CardText { text: LinuxWording.text(assurance.modelData) }
            }
        }
    }

    RowLayout {
        spacing: 10
        Layout.fillWidth: true
        CompanionButton {
            objectName: "analyzeButton"
            text: card.controller.isAnalyzing ? "Finding your patterns\u2026" : LinuxWording.text("Find patterns on this Mac")
            symbol: "sparkles"
            busy: card.controller.isAnalyzing
            enabled: !card.controller.isAnalyzing
            Layout.fillWidth: true
            onClicked: card.screen.appModel.messagesCompanion.analyzeSelected(card.controller)
        }
        CompanionButton {
            objectName: "stopSingleAnalysisButton"
            visible: card.controller.isAnalyzing
            text: "Stop"
            kind: "bordered"
            onClicked: card.controller.cancelAnalysis()
        }
    }
}

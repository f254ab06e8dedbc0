import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The people proposed by a batch analysis, one row each, and keeping the included ones.
CompanionCard {
    id: card
    required property CompanionState screen
    readonly property MessagesCompanionController controller: screen.controller
    readonly property var candidates: controller.peopleMapCandidates

    objectName: "batchResultsCard"
    padding: 22
    radius: 20
    spacing: 16
    fill: Qt.rgba(1, 1, 1, 0.76)

    RowLayout {
        spacing: 12
        Layout.fillWidth: true
        Rectangle {
            Layout.preferredWidth: 42
            Layout.preferredHeight: 42
            Layout.alignment: Qt.AlignTop
            radius: 21
            color: Theme.withOpacity(Theme.accentSoft, 0.72)
            Symbol { anchors.centerIn: parent; name: "sparkles.rectangle.stack.fill"; tint: Theme.accent; size: 20 }
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            CardText { text: "Tolva found your relationship constellation"; size: 21; weight: Font.Bold; tint: Theme.ink; Accessible.role: Accessible.Heading }
            CardText { objectName: "batchHeaderLine"; text: MessagesRules.batchHeaderLine(card.candidates.length) }
        }
    }
    RowLayout {
        spacing: 6
        Layout.fillWidth: true
        Symbol { name: "sparkles"; tint: Theme.mutedInk; size: 10; Layout.alignment: Qt.AlignTop }
        CardText {
            text: "Ordering reflects how much recent, repeated context Tolva found\u2014not how much a person truly matters to you."
            size: 10
            weight: Font.DemiBold
        }
    }
    Repeater {
        model: card.candidates
        delegate: PeopleMapCandidateRow {
            required property var modelData
            candidate: modelData
            screen: card.screen
            Layout.fillWidth: true
        }
    }
    Rectangle {
        objectName: "noCandidatesNote"
        visible: card.candidates.length === 0
        radius: 14
        color: Theme.withOpacity(Theme.accentSoft, 0.28)
        Layout.fillWidth: true
        implicitHeight: emptyRow.implicitHeight + 28
        RowLayout {
            id: emptyRow
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 8
            Symbol { name: "person.crop.circle.badge.questionmark"; tint: Theme.mutedInk; size: 12; Layout.alignment: Qt.AlignTop }
            CardText {
                text: "No Contact-backed people were ready yet. Turn on Contact names, or use Fine-tune a conversation to connect someone yourself."
                size: 11
                weight: Font.DemiBold
            }
        }
    }
    PressButton {
        id: keep
        objectName: "keepConstellationButton"
        visible: card.controller.includedPeopleMapCount > 0
        text: "Keep this relationship constellation"
        focusPolicy: Qt.StrongFocus
        Layout.fillWidth: true
        implicitHeight: keepRow.implicitHeight + 22
        onClicked: card.screen.appModel.messagesCompanion.savePeopleMap(card.controller)
        background: Item {
            SoftShadow { anchors.fill: parent; radius: 12; color: Theme.withOpacity(Theme.accent, 0.2); blur: 8; offsetY: 4 }
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Theme.accent
                border.width: 0
                border.color: Qt.rgba(1, 1, 1, 0.8)
            }
        }
        contentItem: RowLayout {
            id: keepRow
            spacing: 8
            Item { Layout.preferredWidth: 6 }
            Symbol { name: "heart.circle.fill"; tint: Theme.white; size: 15 }
            Text {
                text: keep.text
                textFormat: Text.PlainText
                font: Theme.rounded(14, Font.Bold)
                color: Theme.white
                Layout.fillWidth: true
            }
        }
    }
    CardText {
        text: "Every relationship label is a suggestion until you keep it here. Checked people, labels, and pattern names are the complete review; raw texts and thread titles are discarded after analysis."
        size: 11
    }
}

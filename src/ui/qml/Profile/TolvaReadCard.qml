import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "What Tolva is noticing": the summary of Tolva's own local read and one card per trait it
// interpreted. Display only; it follows every vault reload through the chat facet.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var readSource: appModel.chat.localTolvaReadSource
    readonly property var traits: ReadCardRules.traits(readSource)

    objectName: "profile.read"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 14

        // One flat layout: a layout nested here kept the chip where it was before it showed (Qt 6.4).
        StateText {
            text: "What Tolva is noticing"
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            text: "A local, tentative read from the pieces already in this workspace. These are clues, not verdicts."
            font: Theme.uiSmall
            Layout.topMargin: 6 - column.spacing
            Layout.fillWidth: true
        }
        StatChip {
            objectName: "profile.read.chip"
            visible: card.traits.length > 0
            text: ReadCardRules.traitsChip(card.traits.length)
            Layout.topMargin: 10 - column.spacing
            Layout.maximumWidth: column.width
        }

        StateText {
            objectName: "profile.read.text"
            text: ReadCardRules.readText(card.readSource)
            font: Theme.uiBody
            Layout.fillWidth: true
        }

        GridLayout {
            objectName: "profile.read.traits"
            visible: card.traits.length > 0
            columns: ConnectedSourcesRules.columns(column.width, 160, 10)
            columnSpacing: 10
            rowSpacing: 10
            Layout.fillWidth: true
            Repeater {
                model: card.traits
                TolvaTraitCard {
                    required property var modelData
                    objectName: "profile.read.trait." + modelData.id
                    trait: modelData
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 1
                }
            }
        }
        StateText {
            objectName: "profile.read.hint"
            visible: card.traits.length === 0
            text: "Refresh once and Tolva will turn profile, memories, traits, threads, and linked-source backups into a warmer local read."
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
    }
}

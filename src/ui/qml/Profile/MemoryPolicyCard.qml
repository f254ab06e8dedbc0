import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// How much Tolva carries between sessions: one tile per policy, the chosen one explained below.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property string policy: appModel.assistantIdentitySettings.memoryPolicy ?? ""
    readonly property var details: ShapingRules.memoryPolicyDetails(policy)

    objectName: "memoryPolicyCard"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 14
        StateText {
            text: "Memory carry-forward"
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            text: "This controls how much personal context the resident keeps alive, how it summarizes you, and how much emotional tone survives across sessions."
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        GridLayout {
            id: tiles
            columns: ConnectedSourcesRules.columns(column.width, 150, 10)
            columnSpacing: 10
            rowSpacing: 10
            Layout.fillWidth: true
            Repeater {
                model: ShapingRules.memoryPolicyTiles(card.policy)
                MemoryPolicyTile {
                    required property var modelData
                    objectName: "memoryPolicy.tile." + modelData.policy
                    text: modelData.title
                    tagline: modelData.tagline
                    selected: modelData.selected
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: (column.width - (tiles.columns - 1) * 10) / tiles.columns
                    onClicked: card.appModel.chat.selectAssistantMemoryPolicy(modelData.policy)
                }
            }
        }
        Rectangle {
            radius: 18
            color: Qt.rgba(1, 1, 1, 0.74)
            implicitHeight: box.implicitHeight + 28
            Layout.fillWidth: true
            ColumnLayout {
                id: box
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 10
                StateText {
                    objectName: "memoryPolicy.title"
                    text: card.details.title
                    font: Qt.font({ family: Theme.roundedFamily, pixelSize: 16, weight: Font.Bold })
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                StateText {
                    objectName: "memoryPolicy.description"
                    text: card.details.description
                    font: Theme.uiSmall
                    Layout.fillWidth: true
                }
                Repeater {
                    model: card.details.facts
                    FactRow {
                        required property var modelData
                        title: modelData.title
                        detail: modelData.detail
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}

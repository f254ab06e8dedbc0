import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// How a turn searches the vault: the chat lane's retrieval summary, the memory policy and one
// pill per highlight. Reads the controller afresh, so a change of lane, policy or model shows at once.
FrostedCard {
    id: card
    required property AppModel appModel

    objectName: "retrievalCard"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 10

        StateText {
            text: "How Tolva searches locally"
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            objectName: "retrievalCard.summary"
            text: card.appModel.chat.localRetrievalSummary
            font: Theme.uiSmall
            Layout.topMargin: 6 - column.spacing
            Layout.fillWidth: true
        }
        StatChip {
            objectName: "retrievalCard.memoryPolicy"
            text: ViewRules.memoryPolicyTitle(card.appModel.assistantIdentitySettings.memoryPolicy ?? "")
            Layout.maximumWidth: column.width
        }
        // A positioner, not a layout: its columns follow the width without a layout pass of its own.
        Grid {
            id: pills
            objectName: "retrievalCard.highlights"
            readonly property int count: Math.max(1, ConnectedSourcesRules.columns(width, 132, 8))
            columns: count
            columnSpacing: 8
            rowSpacing: 8
            visible: card.appModel.chat.localRetrievalHighlights.length > 0
            Layout.topMargin: 12 - column.spacing
            Layout.fillWidth: true
            Repeater {
                model: card.appModel.chat.localRetrievalHighlights
                Rectangle {
                    required property string modelData
                    required property int index
                    objectName: "retrievalCard.highlight" + index
                    width: (pills.width - (pills.count - 1) * pills.columnSpacing) / pills.count
                    implicitHeight: pill.implicitHeight + 20
                    radius: 16
                    color: Qt.rgba(1, 1, 1, 0.72)
                    Text {
                        id: pill
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        x: 12
                        y: 10
                        width: parent.width - 24
                        text: parent.modelData
                        textFormat: Text.PlainText
                        font: Theme.uiSmall
                        color: Theme.ink
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}

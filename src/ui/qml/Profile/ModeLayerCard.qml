import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The stance Tolva has taken from the conversation; the conversation chooses it, not this card.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property string mode: appModel.assistantIdentitySettings.mode ?? ""

    objectName: "modeLayerCard"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 14
        StateText {
            text: "Tolva stance"
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            text: "Tolva now chooses the right stance automatically from the conversation."
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        Rectangle {
            radius: 18
            color: Qt.rgba(1, 1, 1, 0.74)
            implicitHeight: stance.implicitHeight + 28
            Layout.fillWidth: true
            ColumnLayout {
                id: stance
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 8
                StateText {
                    objectName: "modeLayer.current"
                    text: ShapingRules.currentStance(card.mode)
                    font: Qt.font({ family: Theme.roundedFamily, pixelSize: 16, weight: Font.Bold })
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                StateText {
                    objectName: "modeLayer.description"
                    text: ShapingRules.stanceDescription(card.mode)
                    font: Theme.uiSmall
                    Layout.fillWidth: true
                }
            }
        }
    }
}

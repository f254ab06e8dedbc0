import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// How Tolva is set up here: resident, stance, memory and context, the local model's state and
// the signals the synced conversation draws on. A way to the Models page; nothing to change here.
FrostedCard {
    id: card
    required property AppModel appModel

    objectName: "roomSystemCard"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 14
        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            StateText {
                text: "Tolva setup"
                font: Theme.sectionTitle
                color: Theme.ink
                Layout.fillWidth: true
            }
            StateText {
                text: ShapingRules.setupIntro()
                font: Theme.uiSmall
                Layout.fillWidth: true
            }
        }
        PressButton {
            id: modelsLink
            objectName: "roomSystem.models"
            text: qsTr("Models")
            focusPolicy: Qt.StrongFocus
            implicitWidth: modelsLabel.implicitWidth
            implicitHeight: modelsLabel.implicitHeight
            Layout.topMargin: 10 - column.spacing
            onClicked: card.appModel.selectedTab = AppModel.SignedInTab.models
            contentItem: Text {
                id: modelsLabel
                text: modelsLink.text
                textFormat: Text.PlainText
                font.family: Theme.roundedFamily
                font.pixelSize: 13
                font.weight: Font.Bold
                color: Theme.accent
            }
        }
        ProfileStatsGrid {
            objectName: "roomSystem.stats"
            namePrefix: "roomSystem.stat"
            items: ShapingRules.setupStats(card.appModel.assistantIdentitySettings)
            Layout.fillWidth: true
        }
        StateText {
            text: "All-in-one context"
            font: Theme.uiSmall
            color: Theme.accent
            Layout.fillWidth: true
        }
        StateText {
            text: "Tolva always starts from Velmora continuity, then uses the current turn to pull in memories, recaps, traits, local vault matches, and imported source signals when they help."
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        StateText {
            objectName: "roomSystem.engine"
            text: card.appModel.chat.roomEngineSummary
            font: Theme.uiBody
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            text: "Velmora context"
            font: Theme.uiSmall
            color: Theme.accent
            Layout.fillWidth: true
        }
        StateText {
            text: ViewRules.laneDescription("VELMORA")
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        SignalGrid {
            objectName: "roomSystem.signals"
            namePrefix: "roomSystem.signal"
            visible: texts.length > 0
            texts: card.appModel.chat.velmoraSignals
            Layout.fillWidth: true
        }
        StateText {
            objectName: "roomSystem.noSignals"
            visible: card.appModel.chat.velmoraSignals.length === 0
            text: "No extra signals are currently enabled for this context."
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        StateText {
            text: "Tolva keeps the chat simple and lets intent recognition decide which context matters for each reply."
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
    }
}

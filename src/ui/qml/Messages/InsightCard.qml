import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One insight of a draft; pressing it keeps it or leaves it out.
PressButton {
    id: card
    required property var insight
    required property MessagesCompanionController controller
    property bool reduceMotion: false
    readonly property bool selected: controller.selectedInsightIDs.indexOf(insight.id) >= 0

    objectName: "insightCard." + insight.id
    text: insight.title
    focusPolicy: Qt.StrongFocus
    reportsChoice: true
    choiceActive: selected
    implicitHeight: content.implicitHeight + 32
    scale: selected ? 1 : 0.985
    Behavior on scale { enabled: !card.reduceMotion; NumberAnimation { duration: 240; easing.type: Easing.OutBack } }
    onClicked: controller.setInsight(insight.id, !selected)

    background: Rectangle {
        radius: 16
        color: Qt.rgba(1, 1, 1, card.selected ? 0.82 : 0.54)
        border.width: 1
        border.color: card.selected ? Theme.withOpacity(Theme.accent, 0.5) : Theme.stroke
    }
    contentItem: Item {
        RowLayout {
            id: content
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14
            Rectangle {
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30
                Layout.alignment: Qt.AlignTop
                radius: 15
                color: Theme.withOpacity(Theme.accentSoft, 0.65)
                Symbol { anchors.centerIn: parent; name: MessagesRules.insightKindSymbol(card.insight.kind); tint: Theme.accent; size: 16 }
            }
            ColumnLayout {
                spacing: 5
                Layout.fillWidth: true
                CardText { text: card.insight.title; size: 14; weight: Font.Bold; tint: Theme.ink }
                CardText { text: card.insight.summary }
                CardText {
                    objectName: "insightEvidence"
                    text: MessagesRules.evidenceLine(card.insight.confidence, card.insight.evidenceCount)
                    size: 10
                    weight: Font.DemiBold
                    tint: Theme.accent
                }
            }
            Symbol {
                objectName: "insightMark"
                Layout.alignment: Qt.AlignTop
                Layout.leftMargin: 8
                name: card.selected ? "checkmark.circle.fill" : "circle"
                tint: card.selected ? Theme.accent : Theme.withOpacity(Theme.mutedInk, 0.5)
                size: 19
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// What this computer has learned about the active model, and the quick reply check.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property bool running: appModel.isBenchmarkingLocalModel
    readonly property bool ready: appModel.models.isLocalModelReady

    objectName: "models.benchmark"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            StateText {
                text: LinuxWording.text("On this Mac")
                font: Theme.sectionTitle
                color: Theme.ink
                Layout.fillWidth: true
            }
            StateText {
                objectName: "models.benchmark.status"
                text: ModelsPageRules.benchmarkStatus(card.appModel.models.activeModelBenchmark)
                font: Theme.uiSmall
                color: Theme.accent
                Layout.fillWidth: true
            }
            StateText {
                objectName: "models.benchmark.summary"
                text: ModelsPageRules.benchmarkSummary(card.appModel.models.activeModelBenchmark)
                Layout.fillWidth: true
            }
        }
        TextActionButton {
            objectName: "models.benchmark.run"
            text: ModelsPageRules.benchmarkButtonTitle(card.running)
            textColor: card.ready ? Theme.accent : Theme.mutedInk
            enabled: card.ready && !card.running
            onClicked: card.appModel.models.benchmark()
        }
        GridLayout {
            id: chips
            visible: card.appModel.models.benchmarkHighlights.length > 0
            columns: Math.max(1, Math.floor((width + columnSpacing) / (120 + columnSpacing)))
            columnSpacing: 8
            rowSpacing: 8
            Layout.fillWidth: true
            Repeater {
                model: card.appModel.models.benchmarkHighlights
                Rectangle {
                    id: chip
                    required property string modelData
                    required property int index
                    objectName: "models.benchmark.chip." + index
                    radius: 16
                    color: Qt.rgba(1, 1, 1, 0.74)
                    implicitHeight: chipText.implicitHeight + 16
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData
                    Text {
                        id: chipText
                        x: 10
                        y: 8
                        width: parent.width - 20
                        text: chip.modelData
                        textFormat: Text.PlainText
                        font: Theme.rounded(11, Font.DemiBold)
                        color: Theme.ink
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                    }
                }
            }
        }
    }
}

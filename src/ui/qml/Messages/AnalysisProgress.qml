import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// While an analysis runs: how far a batch has read, and the way to stop it.
RowLayout {
    id: progress
    required property MessagesCompanionController controller
    readonly property int total: controller.analysisConversationTotal
    objectName: "analysisProgress"
    visible: controller.isAnalyzing
    spacing: 10

    ProgressBar {
        objectName: "analysisProgressBar"
        from: 0
        to: Math.max(1, progress.total)
        value: progress.controller.analyzedConversationCount
        indeterminate: progress.total === 0
        Layout.fillWidth: true
        Accessible.role: Accessible.ProgressBar
        Accessible.name: progressText.text.length > 0 ? progressText.text : "Analysing"
    }
    CardText {
        id: progressText
        objectName: "analysisProgressText"
        text: MessagesRules.analysisProgressText(progress.controller.analyzedConversationCount, progress.total)
        visible: text.length > 0
        size: 10
        weight: Font.DemiBold
        Layout.fillWidth: false
    }
    CompanionButton {
        objectName: "stopAnalysisButton"
        text: "Stop"
        kind: "bordered"
        small: true
        onClicked: progress.controller.cancelAnalysis()
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Three steps to a first verified reply: check this device, choose one model, check a reply.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property bool verified: appModel.models.hasVerifiedLocalReply
    readonly property var block: appModel.localModelStorageBlock

    objectName: "models.quickStart"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 16
        // Placed by hand, not by a nested layout: this Qt keeps a nested layout's sizes from
        // before its wrapping title had its width, and the title stood above the icon.
        Item {
            implicitHeight: Math.max(quickStartIcon.height, quickStartTitle.implicitHeight)
            Layout.fillWidth: true
            Symbol {
                id: quickStartIcon
                objectName: "models.quickStart.icon"
                anchors.verticalCenter: parent.verticalCenter
                name: "bubble.left.and.text.bubble.right"
                tint: Theme.ink
                size: 18
            }
            StateText {
                id: quickStartTitle
                objectName: "models.quickStart.title"
                x: quickStartIcon.width + 8
                width: parent.width - x
                anchors.verticalCenter: parent.verticalCenter
                text: ModelsPageRules.quickStartTitle(card.verified)
                font: Theme.sectionTitle
                color: Theme.ink
            }
        }
        SetupStep {
            objectName: "models.quickStart.step1"
            number: "1"
            title: "Check this device"
            detail: ModelsPageRules.deviceStepDetail(card.appModel.models.deviceCapabilityLabel)
            Layout.fillWidth: true
        }
        ModelButton {
            objectName: "local.setup.refresh"
            primary: false
            text: "Refresh device check"
            enabled: !card.appModel.isRefreshingLocalStorageReport
            onClicked: card.appModel.models.refreshLocalStorageReport()
        }
        StateText {
            objectName: "models.quickStart.storageBlock"
            visible: card.block !== undefined && card.block !== null
            text: visible ? card.block.shortMessage : ""
            font: Theme.uiSmall
            color: Theme.accent
            Layout.fillWidth: true
        }
        SetupStep {
            objectName: "models.quickStart.step2"
            number: "2"
            title: "Choose one model below"
            detail: ModelsPageRules.modelStepDetail(card.appModel.models.recommendedModelRow.displayName ?? "",
                                                    card.appModel.models.recommendedModelRow.estimatedStorageGB ?? 0,
                                                    card.appModel.models.activeModelRow.installed === true
                                                    ? card.appModel.models.activeModelRow.displayName : "")
            Layout.fillWidth: true
        }
        StateText {
            text: LinuxWording.text("Downloads need internet and use your connection's data allowance. There is no in-app model purchase; download time depends on your connection, and the first reply also needs time to load. Keep Velmora Local open on Wi-Fi until the download finishes. If the app closes, start the download again.")
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        SetupStep {
            objectName: "models.quickStart.step3"
            number: "3"
            title: "Check a first reply"
            detail: "This uses a short generic prompt on this device with no chat history or personal context. You do not need to import files, connect another app or use matching."
            Layout.fillWidth: true
        }
        StateText {
            objectName: "models.quickStart.statusDetail"
            visible: !card.appModel.models.isLocalModelReady
            text: LinuxWording.text(card.appModel.localModelStatus.detail ?? "")
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        StateText {
            objectName: "models.quickStart.checkState"
            text: ModelsPageRules.benchmarkStatus(card.appModel.models.activeModelBenchmark)
            font: Theme.uiSmall
            color: Theme.accent
            Layout.fillWidth: true
        }
        StateText {
            objectName: "models.quickStart.checkDetail"
            text: ModelsPageRules.benchmarkSummary(card.appModel.models.activeModelBenchmark)
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        CheckButtons {
            appModel: card.appModel
            quickStart: true
            Layout.fillWidth: true
        }
        StateText {
            text: "A passed check confirms a basic reply for this model and its current settings. It does not measure answer quality or guarantee every future reply."
            font: Theme.rounded(11)
            Layout.fillWidth: true
        }
    }
}

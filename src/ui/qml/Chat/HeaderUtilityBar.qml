import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The pills at the top of the chat tools: the lane, the lane switch, the chat-export finder
// and the toggles of the runtime presets, the status and the reply details.
FlowLayout {
    id: bar
    required property AppModel appModel
    required property ChatScreenState chat
    readonly property bool signedIn: appModel.phase === AppModel.Phase.signedIn
    readonly property bool privateLane: ViewRules.isLane(appModel.selectedConversationSource, "privateTolva")
    readonly property bool importing: appModel.isImportingLocalChatGPTData || appModel.isScanningLocalChatGPTFiles

    objectName: "headerUtilityBar"
    horizontalSpacing: 8
    verticalSpacing: 8

    CapsuleButton {
        objectName: "utility.lane"
        // A label drawn as a pill: it names the lane and does nothing when pressed.
        Accessible.role: Accessible.StaticText
        Accessible.name: qsTr("Thread: %1").arg(text)
        enabled: true
        hoverEnabled: false
        focusPolicy: Qt.NoFocus
        symbol: bar.appModel.chat.activeThreadLaneSystemImage
        text: bar.appModel.chat.activeThreadLaneTitle
    }
    CapsuleButton {
        objectName: "utility.laneSwitch"
        // Switching lanes mid-reply would strand the reply on the other thread.
        enabled: !bar.appModel.isSendingMessage
        symbol: ChatRules.laneSwitchSymbol(bar.privateLane)
        text: ChatRules.laneSwitchTitle(bar.signedIn, bar.privateLane)
        textColor: Theme.accent
        onClicked: {
            bar.chat.clearComposerFocus()
            if (bar.privateLane)
                bar.appModel.chat.selectVelmoraTolvaThread()
            else
                bar.chat.openPrivateThread()
        }
    }
    CapsuleButton {
        objectName: "utility.chatExport"
        visible: bar.signedIn
        enabled: !bar.importing
        busy: bar.importing
        symbol: "doc.text.magnifyingglass"
        text: ChatRules.chatExportTitle(bar.appModel.chat.hasLocalChatGPTUpload)
        onClicked: {
            bar.chat.clearComposerFocus()
            bar.chat.showsLocalChatGPTFinder = true
        }
    }
    CapsuleButton {
        objectName: "utility.runtime"
        symbol: "dial.medium"
        text: bar.chat.matchingPreset.length > 0 ? ChatRules.presetTitle(bar.chat.matchingPreset) : "Custom"
        onClicked: bar.chat.showsRuntimeControls = !bar.chat.showsRuntimeControls
    }
    CapsuleButton {
        objectName: "utility.status"
        visible: bar.chat.visibleAssistantWarning.length > 0
        symbol: "info.circle"
        text: qsTr("Status")
        onClicked: bar.chat.showsStatusDetails = !bar.chat.showsStatusDetails
    }
    CapsuleButton {
        objectName: "utility.details"
        visible: bar.chat.hasAssistantReplyDetails
        symbol: bar.chat.showsAssistantDetails ? "eye.slash" : "doc.text.magnifyingglass"
        text: qsTr("Details")
        textColor: bar.chat.showsAssistantDetails ? Theme.accent : Theme.ink
        onClicked: bar.chat.showsAssistantDetails = !bar.chat.showsAssistantDetails
    }
}

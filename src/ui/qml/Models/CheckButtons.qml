import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The reply check's buttons, as the quick start (prominent check, "Start chatting" once
// verified) or the installed-model setup ("Open private chat") shows them.
Flow {
    id: buttons
    required property AppModel appModel
    property bool quickStart: true
    readonly property bool checking: appModel.isBenchmarkingLocalModel
    readonly property bool sending: appModel.isSendingMessage
    readonly property bool verified: appModel.models.hasVerifiedLocalReply
    spacing: 12

    Row {
        visible: buttons.checking
        spacing: 8
        BusyIndicator {
            running: buttons.checking
            implicitWidth: 22
            implicitHeight: 22
        }
        StateText {
            objectName: "local.setup.checking"
            text: buttons.quickStart ? "Checking on this device\u2026" : "Checking\u2026"
            font: Theme.uiSmall
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    ModelButton {
        objectName: "local.setup.stop"
        visible: buttons.checking
        primary: false
        text: "Stop check"
        onClicked: buttons.appModel.chat.stop()
    }
    ModelButton {
        objectName: "local.setup.check"
        visible: !buttons.checking
        primary: buttons.quickStart
        text: ModelsPageRules.checkButtonTitle(buttons.verified)
        enabled: !buttons.sending && (!buttons.quickStart || buttons.appModel.models.isLocalModelReady)
        onClicked: buttons.appModel.models.benchmark()
    }
    ModelButton {
        objectName: "local.setup.chat"
        visible: buttons.quickStart ? buttons.verified : !buttons.checking
        primary: !buttons.quickStart
        text: buttons.quickStart ? "Start chatting" : "Open private chat"
        enabled: !buttons.sending && (!buttons.quickStart || !buttons.checking)
        onClicked: {
            if (buttons.quickStart)
                buttons.appModel.selectedTab = AppModel.SignedInTab.chat
            else
                buttons.appModel.models.startPrivateChat()
        }
    }
}

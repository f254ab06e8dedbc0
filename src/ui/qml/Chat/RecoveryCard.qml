import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// After a failed or stopped private reply: what happened and the ways out.
Rectangle {
    id: card
    required property AppModel appModel
    required property ChatScreenState chat
    property var recovery: ({})

    readonly property bool busy: appModel.isSendingMessage || appModel.isBenchmarkingLocalModel
    readonly property bool privateLane: ViewRules.isLane(appModel.selectedConversationSource, "privateTolva")
    readonly property var fallbackModel: appModel.models.recommendedFallbackLocalModel
    readonly property var options: ChatRules.recoveryOptions(
        recovery.canRetryWithVelmora === true,
        appModel.models.shouldOfferSaferRuntimePreset,
        fallbackModel !== null && fallbackModel !== undefined,
        appModel.chat.canResendLastUserMessage)

    objectName: "recoveryCard"
    implicitHeight: column.implicitHeight + 28
    radius: 20
    color: Qt.rgba(1, 1, 1, 0.92)
    border.color: Theme.composerStroke

    function run(option) {
        if (option !== "private" && option !== "lighter")
            chat.clearComposerFocus()
        switch (option) {
        case "private": appModel.chat.retryPrivate(); break
        case "lighter": chat.selectTab(AppModel.SignedInTab.models); break
        case "fresh": appModel.chat.reset(); break
        case "velmora": appModel.chat.retryWithVelmora(); break
        case "safer":
            appModel.models.applyPreset(ChatRules.saferPreset(
                Number(appModel.deviceCapabilitySnapshot.memoryGB ?? 0),
                appModel.models.recommendedRuntimePreset))
            break
        case "fallback": appModel.models.activate(fallbackModel.id); break
        case "resend": appModel.chat.resend(); break
        case "models": chat.selectTab(AppModel.SignedInTab.models); break
        }
    }
    function title(option) {
        return ({
            fresh: qsTr("Start a fresh conversation"),
            velmora: qsTr("Use Velmora"),
            safer: "Safer settings",
            fallback: appModel.models.recommendedFallbackButtonTitle,
            resend: qsTr("Send my last message again"),
            models: qsTr("More models")
        })[option]
    }

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 12
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "recoveryMessage"
            text: card.recovery.message ?? ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.uiSmall
            color: Theme.mutedInk
            lineHeight: 1.1
            Layout.fillWidth: true
        }
        Disclosure {
            objectName: "technicalDetails"
            visible: (card.recovery.detail ?? "").length > 0
            title: qsTr("Technical details")
            titleFont: Theme.rounded(11, Font.DemiBold)
            Layout.fillWidth: true
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: card.recovery.detail ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.rounded(12, Font.Medium)
                color: Theme.withOpacity(Theme.mutedInk, 0.84)
                Layout.fillWidth: true
                Layout.topMargin: 6
            }
        }
        RowLayout {
            objectName: "privateRetryRow"
            visible: card.privateLane
            enabled: !card.busy
            Layout.fillWidth: true
            RecoveryButton {
                objectName: "recovery.private"
                primary: true
                text: qsTr("Try again privately")
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onClicked: card.run("private")
            }
            RecoveryButton {
                objectName: "recovery.lighter"
                text: qsTr("Choose a lighter model")
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onClicked: card.run("lighter")
            }
        }
        Disclosure {
            objectName: "moreRecoveryOptions"
            title: qsTr("More recovery options")
            titleFont: Qt.font({ family: Theme.defaultFamily, pixelSize: 12 })
            Layout.fillWidth: true
            GridLayout {
                columns: 2
                columnSpacing: 10
                rowSpacing: 10
                enabled: !card.busy
                Layout.fillWidth: true
                Repeater {
                    model: card.options
                    RecoveryButton {
                        required property string modelData
                        objectName: "recovery." + modelData
                        primary: modelData === "fresh"
                        text: card.title(modelData)
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        onClicked: card.run(modelData)
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The block under the timeline where the user writes and sends: the People draft banner, the
// disabled and recovery cards, the private lane's status, the composer tools and the input.
Rectangle {
    id: composer
    required property AppModel appModel
    required property ChatScreenState chat

    readonly property var chatFacet: appModel.chat
    readonly property bool sending: appModel.isSendingMessage
    readonly property bool canSend: appModel.chat.canSendMessages
    readonly property bool benchmarking: appModel.isBenchmarkingLocalModel
    readonly property bool localPath: chat.localReplyPath
    readonly property bool privateLane: ViewRules.isLane(appModel.selectedConversationSource, "privateTolva")
    readonly property bool hasPeopleDraft: !!appModel.peopleConversationName
    readonly property bool modelReady: chat.modelReady
    readonly property bool hasRecovery: appModel.localRecoveryState !== undefined && appModel.localRecoveryState !== null
    readonly property string statusSlot: ChatRules.statusSlot(localPath, !isNaN(appModel.localReplyStartedAt),
                                                              modelReady, chat.hasVerifiedLocalReply, hasRecovery)
    property alias input: input
    // The reply tools scroll beyond this, so the conversation keeps its room.
    property real maximumToolsHeight: Infinity
    // Summed from the other parts, not taken from the whole: the tools' room is computed from
    // it, so it must not depend on the tools' own height.
    readonly property real heightWithoutTools: {
        let sum = 24
        let shown = 0
        for (let i = 0; i < column.children.length; ++i) {
            const part = column.children[i]
            if (part !== toolsReveal && part.visible) {
                sum += part.implicitHeight
                ++shown
            }
        }
        return sum + Math.max(0, shown - 1) * column.spacing
    }

    objectName: "composer"
    implicitHeight: column.implicitHeight + 24
    color: Theme.composerSurface

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.withOpacity(Theme.stroke, 0.9)
    }

    ColumnLayout {
        id: column
        x: 24
        y: 12
        width: composer.width - 48
        spacing: 12

        PeopleDraftBanner {
            visible: composer.hasPeopleDraft
            appModel: composer.appModel
            chat: composer.chat
            Layout.fillWidth: true
        }
        DisabledStateCard {
            visible: !composer.canSend && !composer.sending && !composer.benchmarking
            appModel: composer.appModel
            chat: composer.chat
            Layout.fillWidth: true
        }
        Loader {
            active: composer.hasRecovery
            visible: active
            Layout.fillWidth: true
            sourceComponent: RecoveryCard {
                appModel: composer.appModel
                chat: composer.chat
                recovery: composer.appModel.localRecoveryState
            }
        }
        WritingStatusCard {
            visible: composer.statusSlot === "writing"
            startedAt: composer.appModel.localReplyStartedAt
            hasOutput: composer.appModel.localReplyHasOutput
            Layout.fillWidth: true
        }
        CheckCard {
            visible: composer.statusSlot === "check"
            appModel: composer.appModel
            Layout.fillWidth: true
        }
        RowLayout {
            objectName: "composerToolsSummary"
            visible: composer.chat.hasComposerTools
            spacing: 8
            Layout.fillWidth: true
            CapsuleButton {
                objectName: "composerToolsToggle"
                text: composer.chat.showsComposerTools ? qsTr("Hide tools") : qsTr("Reply tools")
                symbol: "wand.and.sparkles"
                labelFont: Theme.rounded(11, Font.Bold)
                fillColor: Qt.rgba(1, 1, 1, 0.84)
                horizontalPadding: 11
                onClicked: composer.chat.showsComposerTools = !composer.chat.showsComposerTools
            }
            RowLayout {
                readonly property var label: ChatRules.activeToolLabel(
                    composer.appModel.chat.activeLocalReplyLensState,
                    composer.appModel.chat.activeLocalPlaygroundStarterDraftState)
                visible: label.title !== undefined
                spacing: 5
                Symbol { name: parent.label.systemImageName ?? ""; tint: Theme.accent; size: 12 }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: "activeToolLabel"
                    text: parent.label.title ?? ""
                    textFormat: Text.PlainText
                    font: Theme.rounded(11, Font.Bold)
                    color: Theme.accent
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Item { Layout.fillWidth: true }
        }
        Reveal {
            id: toolsReveal
            objectName: "composerToolsReveal"
            shown: composer.chat.showsComposerTools
            // The gap above the tools is part of their room.
            maximumHeight: composer.maximumToolsHeight - column.spacing
            Layout.fillWidth: true
            ComposerTools {
                appModel: composer.appModel
                chat: composer.chat
                width: parent.width
            }
        }
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            ComposerInput {
                id: input
                peopleDraft: composer.hasPeopleDraft
                text: composer.appModel.draft
                placeholderText: composer.hasPeopleDraft ? "" : LinuxWording.text(composer.appModel.chat.composerPlaceholder)
                readOnly: !ChatRules.inputEnabled(composer.sending, composer.canSend, composer.hasPeopleDraft, composer.privateLane)
                cannotSendReason: composer.canSend ? "" : composer.appModel.chat.disabledSendMessage
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                onEdited: text => composer.chat.writeDraft(text)
                onSendRequested: composer.chat.sendComposerDraftFromKeyboard()
            }
            PressButton {
                objectName: "stopLocalReply"
                visible: ChatRules.showsStopButton(composer.sending, composer.modelReady, composer.localPath)
                Accessible.name: qsTr("Stop local reply")
                implicitWidth: 54
                implicitHeight: 54
                Layout.alignment: Qt.AlignBottom
                onClicked: composer.appModel.chat.stop()
                background: Rectangle {
                    radius: 27
                    color: Theme.assistantBubble
                    border.color: Theme.composerStroke
                }
                contentItem: Item {
                    Symbol { anchors.centerIn: parent; name: "stop.fill"; tint: Theme.ink; size: 16 }
                }
            }
            PressButton {
                id: sendButton
                objectName: "sendMessage"
                Accessible.name: qsTr("Send")
                Accessible.description: input.cannotSendReason
                enabled: !composer.sending && composer.canSend
                // White on the grey of a disabled Send would be unreadable.
                readonly property color labelColor: composer.canSend ? "white" : Theme.mutedInk
                implicitWidth: 86
                implicitHeight: 46
                Layout.alignment: Qt.AlignBottom
                onClicked: composer.appModel.chat.send()
                background: Rectangle {
                    radius: 14
                    color: composer.canSend ? Theme.userBubble : Qt.rgba(0.56, 0.56, 0.58, 0.35)
                    border.color: Qt.rgba(1, 1, 1, composer.canSend ? 0.45 : 0.2)
                }
                contentItem: Item {
                    RowLayout {
                        anchors.centerIn: parent
                        spacing: 8
                        BusyIndicator {
                            visible: composer.sending
                            running: composer.sending
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 16
                        }
                        Symbol { visible: !composer.sending; name: "arrow.up"; tint: sendButton.labelColor; size: 14 }
                        Text {
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: qsTr("Send")
                            textFormat: Text.PlainText
                            font: Theme.rounded(12, Font.Bold)
                            color: sendButton.labelColor
                        }
                    }
                }
            }
        }
    }
}

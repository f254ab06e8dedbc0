import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The desktop pet: the sprite, the lane's status, Tolva's latest line and a small composer
// that sends into the active conversation without opening the main window.
Item {
    id: pet
    required property AppModel appModel
    // Hides the speech card while the app is locked or in the background.
    property bool privateContentVisible: true
    property bool reduceMotion: DesktopPreferences.reduceMotion
    signal openMainWindowRequested()
    signal startWindowDrag()

    property string draft: ""
    property real typingPresence: 0
    property string previousDraft: ""

    readonly property bool isSending: appModel.isSendingMessage === true
    readonly property string laneTitle: appModel.chat.activeThreadLaneTitle
    readonly property string laneSubtitle: appModel.chat.activeThreadLaneSubtitle
    readonly property bool canSend: appModel.chat.canSendMessages && !isSending
    readonly property bool onPrivateLane: ViewRules.isLane(appModel.selectedConversationSource, "privateTolva")

    objectName: "tolvaPetWindow"
    implicitWidth: Theme.petWindowWidth
    implicitHeight: Theme.petWindowHeight

    onDraftChanged: {
        typingPresence = ViewRules.presenceAfterDraftChange(typingPresence, previousDraft, draft)
        previousDraft = draft
    }

    function send() {
        const text = draft.trim()
        if (text.length === 0 || !canSend)
            return
        draft = ""
        appModel.chat.sendPet(text)
    }

    function usePrivateTolva() {
        appModel.chat.openLocalThread("PRIVATE_TOLVA")
        appModel.chat.abandonInferenceConnection()
    }

    OnScreen {
        id: onScreen
        item: pet
    }
    Timer {
        objectName: "petPresenceTimer"
        interval: 180
        repeat: true
        running: onScreen.shown
        onTriggered: pet.typingPresence = ViewRules.presenceAfterDecayTick(pet.typingPresence)
    }

    // Every empty spot of the window moves it.
    MouseArea {
        anchors.fill: parent
        onPressed: pet.startWindowDrag()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 12
        spacing: 8

        PetSprite {
            id: sprite
            objectName: "petSprite"
            isThinking: pet.isSending
            presenceLevel: pet.typingPresence
            reduceMotion: pet.reduceMotion
            Layout.preferredWidth: 148
            Layout.preferredHeight: 160
            Layout.minimumHeight: 160
            Layout.topMargin: 18
            Layout.alignment: Qt.AlignHCenter
            TapHandler {
                onTapped: {
                    if (pet.draft.length === 0)
                        pet.draft = "What do you notice right now?"
                    pet.typingPresence = ViewRules.presenceAfterTap(pet.typingPresence)
                    field.forceActiveFocus()
                }
            }
        }

        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                id: statusPill
                objectName: "petStatusPill"
                readonly property string line: ViewRules.petStatusLine(pet.isSending, pet.appModel.activeThinkingSummary ?? "",
                                                                       pet.laneTitle, pet.laneSubtitle)
                readonly property real widest: pet.width - 44
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: parent.width
                implicitWidth: Math.min(statusText.implicitWidth, widest) + 20
                implicitHeight: statusText.implicitHeight + 12
                radius: Math.min(height / 2, 14)
                color: Qt.rgba(1, 1, 1, 0.68)
                border.color: Theme.withOpacity(Theme.stroke, 0.72)
                TextMetrics {
                    id: oneLine
                    font: statusText.font
                    text: statusPill.line
                }
                Text {
                    id: statusText
                    objectName: "petStatusText"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: statusPill.line
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, statusPill.widest)
                    // A line too long for the pill breaks between the lane and its state, not
                    // inside the state.
                    text: oneLine.advanceWidth <= statusPill.widest || pet.isSending
                          ? statusPill.line : pet.laneTitle + "\n" + pet.laneSubtitle
                    textFormat: Text.PlainText
                    font: Theme.rounded(11, Font.Bold)
                    color: Theme.withOpacity(Theme.ink, 0.72)
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            Item {
                objectName: "petSpeechCard"
                visible: pet.privateContentVisible
                Layout.fillWidth: true
                // A long reply scrolls inside the card; the field below always stays in view.
                Layout.fillHeight: true
                Layout.preferredHeight: speechText.implicitHeight + 18
                Layout.maximumHeight: speechText.implicitHeight + 18
                Layout.minimumHeight: Math.min(speechText.implicitHeight + 18, 36)
                SoftShadow {
                    anchors.fill: parent
                    radius: 14
                    color: Qt.rgba(0, 0, 0, 0.07)
                    blur: 12
                    offsetY: 6
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: Qt.rgba(1, 1, 1, 0.82)
                    border.color: Theme.withOpacity(Theme.stroke, 0.86)
                }
                Flickable {
                    id: speechScroll
                    objectName: "petSpeechScroll"
                    anchors.fill: parent
                    anchors.topMargin: 9
                    anchors.bottomMargin: 9
                    clip: true
                    contentWidth: width
                    contentHeight: speechText.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {
                        policy: speechScroll.contentHeight > speechScroll.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    }
                    Text {
                        id: speechText
                        objectName: "petSpeechText"
                        x: 10
                        width: speechScroll.width - 20
                        text: ViewRules.latestTolvaLine(pet.appModel.messages)
                        textFormat: Text.PlainText
                        font: Theme.rounded(12, Font.DemiBold)
                        color: Theme.ink
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }

        // Only without the speech card: otherwise the spare height is the card's, for its lines.
        Item {
            visible: !pet.privateContentVisible
            Layout.fillHeight: true
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            TextArea {
                id: field
                objectName: "petComposerField"
                Accessible.name: qsTr("Message Tolva")
                placeholderText: "Ask the little Tolva..."
                placeholderTextColor: Theme.mutedInk
                text: pet.draft
                onTextChanged: if (text !== pet.draft) pet.draft = text
                font: Theme.rounded(13, Font.DemiBold)
                color: Theme.ink
                selectionColor: Theme.withOpacity(Theme.accent, 0.3)
                wrapMode: TextEdit.Wrap
                leftPadding: 11
                rightPadding: 11
                topPadding: 8
                bottomPadding: 8
                Layout.fillWidth: true
                Layout.maximumHeight: font.pixelSize * 1.4 * 3 + 16
                background: Rectangle {
                    radius: 16
                    color: Qt.rgba(1, 1, 1, 0.88)
                    border.color: field.activeFocus ? Theme.withOpacity(Theme.accent, 0.55) : Theme.stroke
                    SoftShadow {
                        anchors.fill: parent
                        z: -1
                        radius: 16
                        color: Qt.rgba(0, 0, 0, 0.06)
                        blur: 10
                        offsetY: 5
                    }
                }
                Keys.onReturnPressed: event => {
                    if (event.modifiers & Qt.ShiftModifier) {
                        event.accepted = false
                        return
                    }
                    pet.send()
                }
            }

            PressButton {
                id: sendButton
                objectName: "petSendButton"
                Accessible.name: pet.isSending ? "Tolva is replying" : "Send"
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered
                enabled: pet.canSend
                implicitWidth: 42
                implicitHeight: 42
                onClicked: pet.send()
                background: Rectangle {
                    radius: 21
                    color: pet.canSend ? Theme.accent : Theme.withOpacity(Theme.accent, 0.38)
                    SoftShadow {
                        objectName: "petSendShadow"
                        anchors.fill: parent
                        z: -1
                        radius: 21
                        color: Theme.withOpacity(Theme.accent, pet.canSend ? 0.26 : 0.08)
                        blur: 14
                        offsetY: 6
                    }
                }
                contentItem: Item {
                    Symbol {
                        anchors.centerIn: parent
                        name: pet.isSending ? "stop.fill" : "arrow.up"
                        tint: Theme.white
                        size: 18
                    }
                }
            }
        }
    }

    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 10
        anchors.rightMargin: 10
        spacing: 7

        PetCircleButton {
            objectName: "petPrivateLaneButton"
            helpText: "Use Private Tolva"
            symbol: pet.onPrivateLane ? "lock.fill" : "lock"
            highlighted: pet.onPrivateLane
            onClicked: pet.usePrivateTolva()
        }
        PetCircleButton {
            objectName: "petOpenMainButton"
            helpText: "Open Velmora Local"
            symbol: "arrow.up.left.and.arrow.down.right"
            onClicked: pet.openMainWindowRequested()
        }
    }
}

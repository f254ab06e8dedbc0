import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The conversation screen: header, timeline and composer. It owns only view state; what it
// shows comes from the controller and what it offers are the controller's operations.
Item {
    id: chat
    required property AppModel appModel
    property bool showsContextRail: false
    property bool hasContextRailToggle: true
    signal toggleContextRail()

    // View state and what the parts read; the parts receive it as their `chat`.
    readonly property ChatScreenState screen: ChatScreenState {
        appModel: chat.appModel
        showsContextRail: chat.showsContextRail
        hasContextRailToggle: chat.hasContextRailToggle
        onToggleContextRail: chat.toggleContextRail()
        onComposerFocusCleared: {
            composer.input.inputItem.focus = false
            timeline.forceActiveFocus()
        }
        onComposerFocusRequested: composer.input.inputItem.forceActiveFocus()
    }

    objectName: "chatView"

    // The tool panels grow to their content; together they take what the header and the
    // composer leave, less a few lines the conversation always keeps, and scroll beyond it.
    readonly property real conversationMinimum: 140
    readonly property real toolsBudget: Math.max(96, height - header.heightWithoutTools - 22
                                                     - composer.heightWithoutTools - conversationMinimum)

    Connections {
        target: chat.appModel
        function onSelectedTabChanged() { if (chat.appModel.selectedTab !== AppModel.SignedInTab.chat) chat.screen.clearComposerFocus() }
        function onLocalRecoveryStateChanged() { if (chat.screen.hasRecovery) chat.screen.clearComposerFocus() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ChatHeader {
            id: header
            appModel: chat.appModel
            chat: chat.screen
            maximumToolsHeight: chat.screen.showsComposerTools ? chat.toolsBudget / 2 : chat.toolsBudget
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 14
            Layout.bottomMargin: 8
        }

        ListView {
            id: timeline
            objectName: "chatTimeline"
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Conversation")
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 22
            topMargin: 24
            // Laid out from the bottom, a thread shorter than the view would sit at its foot: the
            // margin below takes the room left, so it starts at the top as a conversation does.
            bottomMargin: 36 + Math.max(0, height - topMargin - 36 - contentHeight)
            leftMargin: 24
            rightMargin: 24
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: 800
            // No current item: the view would keep the first message's bubble made wherever it is.
            currentIndex: -1
            activeFocusOnTab: false
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOff }
            visible: !chat.screen.showsPeopleIntro
            // Laid out from the bottom, newest first: a thread opens at its end with only the
            // bubbles of its end made, and a growing reply pushes the earlier ones up.
            verticalLayoutDirection: ListView.BottomToTop
            model: MessageListModel {
                id: messages
                newestFirst: true
                source: chat.appModel
                // A thread opened afresh is placed at its end before its first frame is drawn.
                onReplaced: timeline.scrollToBottom(true)
                onCountChanged: timeline.followEnd()
                onLastMessageTextChanged: timeline.followEnd()
            }
            delegate: MessageBubble {
                required property var model
                width: timeline.width - 48
                appModel: chat.appModel
                message: model.message
                presentation: model.presentation
                modelThinking: model.modelThinking
                hasAssistantDetails: model.hasDetails
                maxBubbleWidth: ChatRules.maxBubbleWidth(timeline.width)
                residentTitle: ChatRules.residentTitle(chat.appModel.assistantIdentitySettings)
                thinkingSummary: chat.appModel.activeThinkingSummary
                thinkingHighlights: chat.appModel.chat.thinkingStatusHighlights
                showsAssistantDetails: chat.screen.showsAssistantDetails
                onTapSourceLink: link => chat.screen.openSourceLink(link)
            }
            // Whether the end stays in view when the timeline's height changes: true until the
            // user scrolls away from it. Without it the first jump, made before the layout
            // gives the timeline its height, left the list at its top.
            property bool keepsEnd: true
            onHeightChanged: if (keepsEnd) scrollToBottom()
            onMovementEnded: keepsEnd = atYEnd
            // The newest bubble as last laid out: a change at the end moves it (and, the view
            // being laid out from its bottom, every earlier one) at the next layout, and the
            // motion to the end starts from where the user saw them.
            property Item endAnchor: null
            property real endAnchorY: 0
            function followEnd() {
                if (!endAnchor) {
                    endAnchor = itemAtIndex(0)
                    endAnchorY = endAnchor ? endAnchor.y : 0
                }
                scrollToBottom()
            }
            // At once when asked (a thread opened afresh), else once the change is laid out.
            function scrollToBottom(now) {
                keepsEnd = true
                if (count === 0)
                    return
                if (now)
                    jumpToEnd()
                else
                    Qt.callLater(jumpToEnd)
            }
            readonly property bool motionRunning: scrollMotion.running
            NumberAnimation {
                id: scrollMotion
                target: timeline
                property: "contentY"
                duration: 200
                easing.type: Easing.OutQuad
            }
            function jumpToEnd() {
                scrollMotion.stop()
                forceLayout()
                const from = contentY - (endAnchor ? endAnchorY - endAnchor.y : 0)
                endAnchor = null
                positionViewAtBeginning()
                // The last bubble's end sits at the edge; the bottom margin shows below it.
                const to = Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
                // Eased over a short way only: a long one (a conversation opening) would make
                // every bubble on the way, and one nobody can see yet needs no motion.
                const seen = visible && height > 0 && Window.window !== null && Window.window.visible
                if (!seen || DesktopPreferences.reduceMotion || Math.abs(to - from) < 1 || Math.abs(to - from) > height) {
                    contentY = to
                    return
                }
                contentY = from
                scrollMotion.from = from
                scrollMotion.to = to
                scrollMotion.start()
            }
            TapHandler { onTapped: chat.screen.clearComposerFocus() }
        }

        Flickable {
            objectName: "peopleIntroArea"
            visible: chat.screen.showsPeopleIntro
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: intro.implicitHeight + 60
            clip: true
            PeopleIntroCard {
                id: intro
                x: 24
                y: 24
                width: parent.width - 48
                name: chat.appModel.peopleConversationName
            }
        }

        Composer {
            id: composer
            appModel: chat.appModel
            chat: chat.screen
            maximumToolsHeight: chat.screen.showsChatTools ? chat.toolsBudget / 2 : chat.toolsBudget
            Layout.fillWidth: true
        }
    }

    // The chat-export finder sheet, made anew for each presentation.
    Loader {
        active: chat.screen.showsLocalChatGPTFinder
        sourceComponent: Item {
            ImportSheet {
                appModel: chat.appModel
                Component.onCompleted: open()
                onClosed: chat.screen.showsLocalChatGPTFinder = false
            }
        }
    }
}

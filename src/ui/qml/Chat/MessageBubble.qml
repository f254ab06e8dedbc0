import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One message of the timeline: a system card, a thinking placeholder, a user bubble or an
// assistant row, chosen by its role and content.
Item {
    id: bubble
    property AppModel appModel
    property var message: ({})
    property string presentation: "system"
    property string modelThinking
    property real maxBubbleWidth: 480
    property string residentTitle: "Tolva"
    property string thinkingSummary
    property var thinkingHighlights: []
    property bool showsAssistantDetails: false
    property bool hasAssistantDetails: false
    property bool isShowingAssistantDetails: false
    signal tapSourceLink(var link)

    readonly property string text: message.text ?? ""
    readonly property bool textBlank: ChatRules.isBlank(text)
    readonly property var images: message.localImages ?? []

    objectName: "messageBubble"
    implicitHeight: loader.item ? loader.implicitHeight + loader.y * 2 : 0
    implicitWidth: maxBubbleWidth

    Loader {
        id: loader
        width: parent.width
        y: bubble.presentation === "thinking" ? 6 : bubble.presentation === "assistant" ? 3 : 0
        sourceComponent: ({ system: systemCard, thinking: thinkingPlaceholder, user: userRow,
                            assistant: assistantRow })[bubble.presentation]
    }

    function copyText() {
        ChatRules.copyText(bubble.text)
    }

    Component {
        id: userRow
        Item {
            implicitHeight: userColumn.implicitHeight
            ColumnLayout {
                id: userColumn
                readonly property real maxWidth: ChatRules.maxUserBubbleWidth(bubble.maxBubbleWidth)
                anchors.right: parent.right
                width: Math.min(maxWidth, Math.max(userText.implicitWidth + 32, imageColumn.implicitWidth))
                spacing: 10
                Rectangle {
                    objectName: "userTextBubble"
                    visible: !bubble.textBlank
                    Layout.alignment: Qt.AlignRight
                    Layout.preferredWidth: Math.min(userColumn.maxWidth, userText.implicitWidth + 32)
                    implicitHeight: userText.implicitHeight + 26
                    Accessible.role: Accessible.StaticText
                    Accessible.name: bubble.text
                    Accessible.description: qsTr("Your message")
                    radius: 22
                    color: "transparent"
                    SoftShadow {
                        anchors.fill: parent
                        z: -1
                        radius: 22
                        color: Theme.withOpacity(Theme.accent, 0.2)
                        blur: 14
                        offsetY: 8
                    }
                    DiagonalGradient {
                        objectName: "userBubbleFill"
                        anchors.fill: parent
                        radius: 22
                        startColor: Theme.userBubble
                        endColor: Qt.rgba(0.94, 0.22, 0.55, 1)
                    }
                    MarkdownBlockText {
                        id: userText
                        objectName: "userText"
                        x: 16
                        y: 13
                        width: parent.width - 32
                        inlineOnly: false
                        markdown: bubble.text
                        font: Theme.uiBody
                        color: "white"
                        lineSpacing: 3
                    }
                    CopyMenu { anchors.fill: parent; onCopy: bubble.copyText() }
                }
                ColumnLayout {
                    id: imageColumn
                    visible: bubble.images.length > 0
                    spacing: 10
                    Layout.fillWidth: true
                    Repeater {
                        model: bubble.images
                        GeneratedImageCard {
                            required property var modelData
                            appModel: bubble.appModel
                            image: modelData
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
    }

    Component {
        id: assistantRow
        RowLayout {
            spacing: 12
            width: Math.min(parent ? parent.width : bubble.maxBubbleWidth, bubble.maxBubbleWidth)
            AssistantMark { Layout.alignment: Qt.AlignTop }
            ColumnLayout {
                spacing: 13
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                Item {
                    objectName: "assistantReply"
                    visible: !bubble.textBlank
                    implicitHeight: reply.implicitHeight
                    Layout.fillWidth: true
                    // A screen reader reads the whole reply as one text, and says whose it is.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: bubble.text
                    Accessible.description: qsTr("Tolva's reply")
                    AssistantMessageContent {
                        id: reply
                        width: parent.width
                        text: bubble.text
                    }
                    CopyMenu { anchors.fill: parent; onCopy: bubble.copyText() }
                }
                Repeater {
                    model: bubble.images
                    GeneratedImageCard {
                        required property var modelData
                        appModel: bubble.appModel
                        image: modelData
                        Layout.fillWidth: true
                    }
                }
                // Made only where shown: most replies of a long thread never show their details.
                Loader {
                    active: bubble.showsAssistantDetails && bubble.hasAssistantDetails
                    visible: active
                    Layout.fillWidth: true
                    sourceComponent: AssistantDetails {
                        message: bubble.message
                        modelThinking: bubble.modelThinking
                        expanded: bubble.isShowingAssistantDetails
                        onToggled: bubble.isShowingAssistantDetails = !bubble.isShowingAssistantDetails
                        onTapSourceLink: link => bubble.tapSourceLink(link)
                    }
                }
            }
        }
    }

    Component {
        id: systemCard
        Item {
            implicitHeight: systemColumn.implicitHeight + 28
            Rectangle {
                objectName: "systemCard"
                width: Math.min(bubble.maxBubbleWidth, parent.width - 28)
                height: parent.height
                radius: 22
                color: Qt.rgba(1, 1, 1, 0.82)
                border.color: Theme.stroke
                ColumnLayout {
                    id: systemColumn
                    x: 16
                    y: 14
                    width: parent.width - 32
                    spacing: 8
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        objectName: "systemCaption"
                        text: ChatRules.systemCaption(bubble.residentTitle)
                        textFormat: Text.PlainText
                        font: Qt.font({ family: Theme.defaultFamily, pixelSize: 10, weight: Font.Bold, letterSpacing: 1.4 })
                        color: Theme.accent
                    }
                    MarkdownBlockText {
                        objectName: "systemText"
                        inlineOnly: false
                        markdown: bubble.text
                        font: Qt.font({ family: Theme.defaultFamily, pixelSize: 13, weight: Font.Medium })
                        color: Theme.mutedInk
                        lineSpacing: 3
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }

    Component {
        id: thinkingPlaceholder
        ColumnLayout {
            spacing: 8
            width: Math.min(parent ? parent.width - 28 : bubble.maxBubbleWidth, bubble.maxBubbleWidth)
            Row {
                spacing: 6
                Repeater {
                    model: 3
                    Rectangle {
                        required property int index
                        width: 6
                        height: 6
                        radius: 3
                        color: index === 1 ? Theme.accent : Theme.accentSoft
                    }
                }
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "thinkingHeader"
                text: ChatRules.thinkingHeader(bubble.residentTitle, bubble.modelThinking.length > 0)
                textFormat: Text.PlainText
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 10, weight: Font.Bold, letterSpacing: 1.6 })
                color: Theme.withOpacity(Theme.mutedInk, 0.72)
            }
            Rectangle {
                visible: bubble.modelThinking.length > 0
                Layout.fillWidth: true
                implicitHeight: thinkingText.implicitHeight + 24
                radius: 18
                color: Theme.assistantBubble
                border.color: Theme.withOpacity(Theme.stroke, 0.9)
                TextEdit {
                    id: thinkingText
                    objectName: "thinkingText"
                    x: 14
                    y: 12
                    width: parent.width - 28
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: bubble.modelThinking
                    font: Qt.font({ family: Theme.defaultFamily, pixelSize: 13, weight: Font.Medium })
                    color: Theme.mutedInk
                }
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "thinkingSummary"
                visible: bubble.showsAssistantDetails && bubble.thinkingSummary.length > 0
                text: bubble.thinkingSummary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 12, weight: Font.Medium })
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
            Flow {
                visible: bubble.showsAssistantDetails && bubble.thinkingHighlights.length > 0
                spacing: 8
                Layout.fillWidth: true
                Repeater {
                    model: bubble.thinkingHighlights
                    StatusChip {
                        required property string modelData
                        text: modelData
                        width: Math.max(88, implicitWidth)
                    }
                }
            }
        }
    }
}

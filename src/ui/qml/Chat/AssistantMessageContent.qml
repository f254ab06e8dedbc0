import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// The text of one assistant reply, drawn block by block; a streaming reply redraws only the
// blocks that changed.
ColumnLayout {
    id: content
    property string text

    objectName: "assistantMessageContent"
    spacing: 16

    Repeater {
        model: PresentationBlocksModel { text: content.text }
        delegate: Loader {
            required property string kind
            required property int level
            required property string blockText
            required property var items
            required property string language
            required property string content
            Layout.fillWidth: true
            sourceComponent: ({
                heading: headingBlock, paragraph: paragraphBlock, unorderedList: unorderedBlock,
                orderedList: orderedBlock, quote: quoteBlock, code: codeBlock, divider: dividerBlock
            })[kind]
        }
    }

    Component {
        id: headingBlock
        MarkdownBlockText {
            objectName: "replyHeading"
            markdown: parent ? parent.blockText : ""
            font: Qt.font({ family: Theme.defaultFamily, weight: Font.DemiBold,
                            pixelSize: parent && parent.level === 1 ? 21 : parent && parent.level === 2 ? 19 : 17 })
            lineSpacing: 3
        }
    }
    Component {
        id: paragraphBlock
        MarkdownBlockText {
            objectName: "replyParagraph"
            markdown: parent ? parent.blockText : ""
            font: Qt.font({ family: Theme.defaultFamily, pixelSize: 16 })
            lineSpacing: 5
        }
    }
    Component {
        id: unorderedBlock
        ColumnLayout {
            id: bulleted
            readonly property var items: parent ? parent.items : []
            objectName: "replyBulletedList"
            spacing: 10
            Repeater {
                model: bulleted.items
                RowLayout {
                    id: bullet
                    required property string modelData
                    spacing: 11
                    Layout.fillWidth: true
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 8
                        implicitWidth: 5
                        implicitHeight: 5
                        radius: 2.5
                        color: Theme.withOpacity(Theme.accent, 0.82)
                    }
                    MarkdownBlockText {
                        markdown: bullet.modelData
                        font: Qt.font({ family: Theme.defaultFamily, pixelSize: 16 })
                        lineSpacing: 4
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
    Component {
        id: orderedBlock
        ColumnLayout {
            id: numbered
            readonly property var items: parent ? parent.items : []
            objectName: "replyNumberedList"
            spacing: 10
            Repeater {
                model: numbered.items
                RowLayout {
                    id: numberedItem
                    required property string modelData
                    required property int index
                    spacing: 10
                    Layout.fillWidth: true
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 1
                        implicitWidth: 18
                        implicitHeight: 18
                        radius: 9
                        color: Theme.assistantTint
                        Text {
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            objectName: "numberBadge"
                            anchors.centerIn: parent
                            text: numberedItem.index + 1
                            font: Theme.rounded(12, Font.Bold)
                            color: Theme.accent
                        }
                    }
                    MarkdownBlockText {
                        markdown: numberedItem.modelData
                        font: Qt.font({ family: Theme.defaultFamily, pixelSize: 16 })
                        lineSpacing: 4
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
    Component {
        id: quoteBlock
        RowLayout {
            id: quoteRow
            readonly property string quoteText: parent ? parent.blockText : ""
            objectName: "replyQuote"
            spacing: 12
            Rectangle {
                Layout.fillHeight: true
                Layout.topMargin: 2
                Layout.bottomMargin: 2
                implicitWidth: 3
                radius: 1.5
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.accent }
                    GradientStop { position: 1; color: Theme.accentSoft }
                }
            }
            MarkdownBlockText {
                markdown: quoteRow.quoteText
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 16, italic: true })
                color: Theme.mutedInk
                lineSpacing: 5
                Layout.fillWidth: true
                Layout.topMargin: 2
                Layout.bottomMargin: 2
            }
        }
    }
    Component {
        id: codeBlock
        Rectangle {
            id: codeCard
            objectName: "replyCode"
            readonly property string language: parent ? parent.language : ""
            readonly property string code: parent ? parent.content : ""
            implicitHeight: codeColumn.implicitHeight + 26
            radius: 14
            color: Qt.rgba(0, 0, 0, 0.045)
            border.color: Theme.stroke
            ColumnLayout {
                id: codeColumn
                x: 13
                y: 13
                width: codeCard.width - 26
                spacing: 8
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: "codeLanguage"
                    visible: codeCard.language.length > 0
                    text: codeCard.language.toUpperCase()
                    textFormat: Text.PlainText
                    font: Qt.font({ family: Theme.roundedFamily, pixelSize: 10, weight: Font.Bold, letterSpacing: 1 })
                    color: Theme.mutedInk
                }
                Flickable {
                    objectName: "codeScroller"
                    Layout.fillWidth: true
                    implicitHeight: codeText.implicitHeight
                    contentWidth: codeText.implicitWidth
                    contentHeight: codeText.implicitHeight
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AlwaysOff }
                    TextEdit {
                        id: codeText
                        objectName: "codeText"
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.NoWrap
                        text: codeCard.code
                        font.family: "DejaVu Sans Mono"
                        font.pixelSize: 13
                        color: Theme.ink
                        selectionColor: Theme.withOpacity(Theme.accent, 0.3)
                    }
                }
            }
        }
    }
    Component {
        id: dividerBlock
        Item {
            objectName: "replyDivider"
            implicitHeight: 5
            Rectangle {
                y: 2
                width: parent.width
                height: 1
                color: Theme.stroke
            }
        }
    }
}

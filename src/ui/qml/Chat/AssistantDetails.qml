import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// The collapsible details under a reply: the context it used, the model's thinking, the
// reply path and its sources, each with a way to the page that holds the data.
ColumnLayout {
    id: details
    property var message: ({})
    property string modelThinking
    property bool expanded: false
    signal toggled()
    signal tapSourceLink(var link)

    readonly property var pack: message.contextPack ?? null
    readonly property bool hasPack: pack !== null && pack !== undefined
    readonly property string reasoningSummary: ChatRules.isBlank(message.reasoningSummary ?? "") ? "" : (message.reasoningSummary ?? "").trim()
    readonly property var highlights: message.reasoningHighlights ?? []
    readonly property var sources: message.linkedSources ?? []

    objectName: "assistantDetails"
    spacing: 0

    PressButton {
        objectName: "assistantDetailsToggle"
        Accessible.name: labelText.text
        implicitWidth: labelRow.implicitWidth
        implicitHeight: labelRow.implicitHeight + 4
        onClicked: details.toggled()
        contentItem: RowLayout {
            id: labelRow
            spacing: 7
            Symbol { name: "doc.text.magnifyingglass"; tint: Theme.accent; size: 11 }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                id: labelText
                objectName: "assistantDetailsLabel"
                text: ChatRules.detailsLabel(details.pack)
                textFormat: Text.PlainText
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 11, weight: Font.DemiBold })
                color: Theme.accent
            }
            Symbol { name: details.expanded ? "chevron.up" : "chevron.down"; tint: Theme.accent; size: 9 }
        }
    }

    ColumnLayout {
        objectName: "assistantDetailsContent"
        visible: details.expanded
        spacing: 12
        Layout.topMargin: 8
        Layout.fillWidth: true

        DetailSection {
            objectName: "detailsUsedContext"
            visible: details.hasPack
            title: qsTr("Used context")
            symbol: "doc.text.magnifyingglass"
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: details.hasPack ? (details.pack.summary ?? "") : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.uiSmall
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: details.hasPack ? (details.pack.privacyNote ?? "") : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.rounded(11, Font.DemiBold)
                color: Theme.accent
                Layout.fillWidth: true
            }
            FlowLayout {
                horizontalSpacing: 6
                verticalSpacing: 6
                Layout.fillWidth: true
                Repeater {
                    model: details.hasPack ? ChatRules.contextChips(details.pack) : []
                    StatusChip { required property string modelData; text: modelData }
                }
            }
            ColumnLayout {
                spacing: 8
                Layout.fillWidth: true
                Repeater {
                    model: details.hasPack ? ChatRules.firstContextItems(details.pack) : []
                    ColumnLayout {
                        id: contextItem
                        objectName: "contextItemRow"
                        required property var modelData
                        spacing: 4
                        Layout.fillWidth: true
                        RowLayout {
                            spacing: 6
                            Text {
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                text: ChatRules.contextKindBadge(contextItem.modelData.kind ?? "")
                                textFormat: Text.PlainText
                                font: Qt.font({ family: Theme.roundedFamily, pixelSize: 8, weight: Font.Bold, letterSpacing: 0.8 })
                                color: Theme.accent
                            }
                            Text {
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                text: contextItem.modelData.title ?? ""
                                textFormat: Text.PlainText
                                font: Theme.rounded(13, Font.Bold)
                                color: Theme.ink
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                        }
                        Text {
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: contextItem.modelData.preview ?? ""
                            textFormat: Text.PlainText
                            font: Theme.uiSmall
                            color: Theme.mutedInk
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        OpenLinkButton {
                            objectName: "sourceLinkOpen"
                            destination: contextItem.modelData.destination ?? "none"
                            onClicked: details.tapSourceLink(ChatRules.linkFromItem(contextItem.modelData))
                        }
                    }
                }
            }
        }
        DetailSection {
            objectName: "detailsThinking"
            visible: details.modelThinking.length > 0
            title: qsTr("Thinking")
            symbol: "sparkles"
            TextEdit {
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: details.modelThinking
                font: Theme.uiSmall
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
        }
        DetailSection {
            objectName: "detailsReplyPath"
            visible: details.reasoningSummary.length > 0
            title: qsTr("Reply path")
            symbol: "point.topleft.down.curvedto.point.bottomright.up"
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: details.reasoningSummary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.uiSmall
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
            FlowLayout {
                visible: details.highlights.length > 0
                horizontalSpacing: 6
                verticalSpacing: 6
                Layout.fillWidth: true
                Repeater {
                    model: details.highlights
                    StatusChip { required property string modelData; text: modelData; maximumLineCount: 2 }
                }
            }
        }
        DetailSection {
            objectName: "detailsSources"
            visible: details.sources.length > 0
            title: qsTr("Sources")
            symbol: "link"
            Repeater {
                model: details.sources
                ColumnLayout {
                    id: sourceItem
                    required property var modelData
                    spacing: 5
                    Layout.fillWidth: true
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: sourceItem.modelData.title ?? ""
                        textFormat: Text.PlainText
                        font: Theme.rounded(13, Font.Bold)
                        color: Theme.ink
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: sourceItem.modelData.preview ?? ""
                        textFormat: Text.PlainText
                        font: Theme.uiSmall
                        color: Theme.mutedInk
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    OpenLinkButton {
                        objectName: "highlightLinkOpen"
                        destination: sourceItem.modelData.destination ?? "none"
                        onClicked: details.tapSourceLink(sourceItem.modelData)
                    }
                }
            }
        }
    }
}

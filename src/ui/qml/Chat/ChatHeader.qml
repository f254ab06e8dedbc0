import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The top of the chat: the model switcher, the lane summary and the two toggles, with the
// chat tools panel under them on demand.
ColumnLayout {
    id: header
    required property AppModel appModel
    required property ChatScreenState chat
    // The tools panel scrolls beyond this, so the conversation keeps its room.
    property real maximumToolsHeight: Infinity
    readonly property real heightWithoutTools: topRow.implicitHeight

    objectName: "chatHeader"
    spacing: 8

    RowLayout {
        id: topRow
        spacing: 10
        Layout.fillWidth: true
        ModelSwitcher {
            appModel: header.appModel
            chat: header.chat
            Layout.fillWidth: true
            Layout.maximumWidth: 310
        }
        PressButton {
            id: summary
            objectName: "activeThreadSummary"
            visible: !header.chat.showsContextRail
            Accessible.name: qsTr("Switch thread (now %1)").arg(laneTitle.text)
            implicitWidth: summaryRow.implicitWidth + 20
            implicitHeight: summaryRow.implicitHeight + 14
            Layout.maximumWidth: 300
            onClicked: {
                header.chat.clearComposerFocus()
                header.chat.showsChatTools = true
            }
            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.72)
                border.color: Theme.stroke
            }
            contentItem: Item {
                RowLayout {
                    id: summaryRow
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    spacing: 8
                    Rectangle {
                        implicitWidth: 24
                        implicitHeight: 24
                        radius: 12
                        color: Theme.withOpacity(Theme.accentSoft, 0.42)
                        Symbol {
                            anchors.centerIn: parent
                            name: header.appModel.chat.activeThreadLaneSystemImage
                            tint: Theme.accent
                            size: 11
                        }
                    }
                    ColumnLayout {
                        spacing: 1
                        Layout.fillWidth: true
                        Text {
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            id: laneTitle
                            objectName: "activeThreadLaneTitle"
                            text: header.appModel.chat.activeThreadLaneTitle
                            textFormat: Text.PlainText
                            font: Theme.rounded(11, Font.Bold)
                            color: Theme.ink
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Text {
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            objectName: "activeThreadLaneSubtitle"
                            text: header.appModel.chat.activeThreadLaneSubtitle
                            textFormat: Text.PlainText
                            font: Theme.rounded(10, Font.DemiBold)
                            color: Theme.mutedInk
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    Item { Layout.minimumWidth: 8; Layout.fillWidth: true }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: qsTr("Switch")
                        font: Theme.rounded(10, Font.Bold)
                        color: Theme.accent
                    }
                }
            }
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
        CapsuleButton {
            objectName: "local.chat.context-toggle"
            visible: header.chat.hasContextRailToggle
            text: header.chat.showsContextRail ? qsTr("Hide context") : qsTr("Context")
            Accessible.name: header.chat.showsContextRail ? qsTr("Hide local context") : qsTr("Show local context")
            symbol: "sidebar.right"
            labelFont: Theme.rounded(12, Font.Bold)
            textColor: header.chat.showsContextRail ? Theme.clay : Theme.ink
            strokeColor: header.chat.showsContextRail ? Theme.withOpacity(Theme.accent, 0.28) : Theme.stroke
            fillColor: Qt.rgba(1, 1, 1, 0.82)
            cornerRadius: 12
            horizontalPadding: 12
            verticalPadding: 9
            onClicked: {
                header.chat.clearComposerFocus()
                header.chat.toggleContextRail()
            }
        }
        CapsuleButton {
            objectName: "chatToolsToggle"
            text: header.chat.showsChatTools ? qsTr("Hide tools") : qsTr("Chat tools")
            Accessible.name: header.chat.showsChatTools ? qsTr("Hide chat tools") : qsTr("Show chat tools")
            symbol: header.chat.showsChatTools ? "xmark" : "slider.horizontal.3"
            labelFont: Theme.rounded(12, Font.Bold)
            fillColor: Qt.rgba(1, 1, 1, 0.82)
            cornerRadius: 12
            horizontalPadding: 12
            verticalPadding: 9
            onClicked: {
                header.chat.clearComposerFocus()
                header.chat.showsChatTools = !header.chat.showsChatTools
            }
        }
    }
    Reveal {
        objectName: "chatToolsReveal"
        shown: header.chat.showsChatTools
        // The gap above the panel is part of its room.
        maximumHeight: header.maximumToolsHeight - header.spacing
        Layout.fillWidth: true
        ChatToolsPanel {
            appModel: header.appModel
            chat: header.chat
            width: parent.width
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The panel under the header: thread switcher, identity chips, time of the latest message,
// utility pills, the last import message, the memory mirror, presets and the warning.
SurfaceCard {
    id: panel
    required property AppModel appModel
    required property ChatScreenState chat
    readonly property var memoryState: appModel.chat.activeLocalThreadMemoryState

    objectName: "chatToolsPanel"
    radius: 22
    fillOpacity: 0.72
    spacing: 9

    ThreadSwitcherPanel {
        appModel: panel.appModel
        chat: panel.chat
        Layout.fillWidth: true
    }
    PressButton {
        objectName: "identityChips"
        Accessible.name: qsTr("Open your story")
        implicitHeight: chips.implicitHeight
        Layout.fillWidth: true
        onClicked: {
            panel.chat.clearComposerFocus()
            panel.chat.selectTab(AppModel.SignedInTab.profile)
        }
        contentItem: FlowLayout {
            id: chips
            horizontalSpacing: 8
            verticalSpacing: 8
            Repeater {
                model: panel.appModel.chat.roomIdentityHighlights
                // A label drawn as a capsule, not a control: the row is the one button.
                Rectangle {
                    id: highlightChip
                    required property string modelData
                    objectName: "roomIdentityHighlight"
                    implicitWidth: Math.min(highlight.implicitWidth, 260) + 20
                    implicitHeight: highlight.implicitHeight + 14
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.78)
                    border.color: Theme.stroke
                    Text {
                        id: highlight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        x: 10
                        y: 7
                        width: parent.width - 20
                        text: highlightChip.modelData
                        textFormat: Text.PlainText
                        font: Theme.rounded(11, Font.DemiBold)
                        color: Theme.mutedInk
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }
        }
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "timelineStamp"
        text: panel.chat.timelineStamp
        textFormat: Text.PlainText
        font: Qt.font({ family: Theme.defaultFamily, pixelSize: 11, weight: Font.DemiBold, letterSpacing: 1.8 })
        color: Theme.withOpacity(Theme.mutedInk, 0.72)
        Layout.fillWidth: true
    }
    HeaderUtilityBar {
        appModel: panel.appModel
        chat: panel.chat
        Layout.fillWidth: true
    }
    RowLayout {
        visible: !!panel.appModel.localChatGPTImportMessage
        spacing: 6
        Layout.fillWidth: true
        Symbol { name: "checkmark.seal.fill"; tint: Theme.accent; size: 12 }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "chatExportImportMessage"
            text: panel.appModel.localChatGPTImportMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.rounded(11, Font.DemiBold)
            color: Theme.accent
            Layout.fillWidth: true
        }
    }
    MemoryMirror {
        visible: panel.memoryState !== null && panel.memoryState !== undefined
        appModel: panel.appModel
        memory: panel.memoryState ?? ({})
        Layout.fillWidth: true
    }
    Reveal {
        shown: panel.chat.showsRuntimeControls
        Layout.fillWidth: true
        RuntimePresetsStrip {
            appModel: panel.appModel
            chat: panel.chat
            width: parent.width
        }
    }
    Reveal {
        shown: panel.chat.showsStatusDetails && panel.chat.visibleAssistantWarning.length > 0
        Layout.fillWidth: true
        SurfaceCard {
            objectName: "warningCard"
            width: parent.width
            horizontalPadding: 14
            verticalPadding: 12
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "warningText"
                text: panel.chat.visibleAssistantWarning
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 12, weight: Font.Medium })
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The composer tools: hints for the loaded starter and the armed lens, and the two strips.
ColumnLayout {
    id: tools
    required property AppModel appModel
    required property ChatScreenState chat
    readonly property bool sending: appModel.isSendingMessage
    readonly property var starters: appModel.chat.localPlaygroundStarters
    readonly property var lenses: appModel.chat.localReplyLenses
    readonly property var starter: chat.localReplyPath ? appModel.activeLocalPlaygroundStarter : null
    readonly property var lens: chat.localReplyPath ? appModel.activeLocalReplyLens : null

    objectName: "composerTools"
    spacing: 12

    ToolHint {
        objectName: "starterDraftHint"
        visible: !!tools.starter
        symbol: tools.starter ? tools.starter.systemImageName : ""
        title: tools.starter ? qsTr("Starter loaded: %1").arg(tools.starter.title) : ""
        detail: qsTr("Edit it or send when ready.")
        enabled: !tools.sending
        Layout.fillWidth: true
        onClear: {
            tools.appModel.draft = ""
            tools.appModel.activeLocalPlaygroundStarter = undefined
            tools.chat.clearComposerFocus()
        }
    }
    ToolHint {
        objectName: "replyLensHint"
        visible: !!tools.lens
        symbol: tools.lens ? tools.lens.systemImageName : ""
        title: tools.lens ? qsTr("Reply lens: %1").arg(tools.lens.title) : ""
        detail: tools.lens ? (tools.lens.activeHintDetail ?? "Applies to your next local reply only.") : ""
        enabled: !tools.sending
        Layout.fillWidth: true
        onClear: tools.appModel.activeLocalReplyLens = undefined
    }
    FlowLayout {
        objectName: "starterStrip"
        visible: ChatRules.showsStarterStrip(tools.starters.length > 0, tools.appModel.draft)
        horizontalSpacing: 8
        verticalSpacing: 8
        Layout.fillWidth: true
        // Keyed rows, as the lenses below: the chat's state is announced often, the strips
        // seldom change, and a chip is made again only when its own row does.
        Repeater {
            model: KeyedRows { rows: tools.starters }
            CapsuleButton {
                required property var row
                objectName: "starter." + row.id
                text: row.title
                symbol: row.systemImageName
                labelFont: Theme.rounded(11, Font.Bold)
                fillColor: Qt.rgba(1, 1, 1, 0.84)
                horizontalPadding: 11
                maximumLineCount: 2
                enabled: !tools.sending
                onClicked: {
                    tools.appModel.chat.applyLocalPlaygroundStarter(row.id)
                    tools.chat.focusComposer()
                }
            }
        }
    }
    FlowLayout {
        objectName: "replyLensStrip"
        visible: tools.lenses.length > 0
        horizontalSpacing: 8
        verticalSpacing: 8
        Layout.fillWidth: true
        Repeater {
            model: KeyedRows { rows: tools.lenses }
            CapsuleButton {
                required property var row
                readonly property bool armed: ChatRules.isArmedLens(row, tools.lens)
                objectName: "lens." + row.id
                text: row.title
                // A screen reader tells the armed lens by its checked state. Not the button's own
                // `checked`: that makes it checkable, and a press would toggle it out of step.
                reportsChoice: true
                choiceActive: armed
                symbol: row.systemImageName
                labelFont: Theme.rounded(11, Font.Bold)
                textColor: armed ? "white" : Theme.ink
                fillColor: armed ? Theme.accent : Qt.rgba(1, 1, 1, 0.84)
                horizontalPadding: 11
                maximumLineCount: 2
                enabled: !tools.sending
                onClicked: tools.appModel.chat.applyLocalReplyLens(row.id)
            }
        }
    }
}

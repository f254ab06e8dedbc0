import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Whether a chat export (or, with `discord`, a message package) is in the vault, and the
// button that opens its finder sheet.
FrostedCard {
    id: card
    required property AppModel appModel
    property bool discord: false
    signal findRequested()

    readonly property bool imported: discord ? appModel.vault.hasLocalDiscordImport : appModel.vault.hasLocalChatGPTUpload
    readonly property var source: discord ? appModel.vault.localDiscordSource : appModel.vault.localChatGPTUploadSource
    readonly property bool busy: discord ? appModel.isImportingLocalDiscordData || appModel.isScanningLocalDiscordFiles
                                         : appModel.isImportingLocalChatGPTData || appModel.isScanningLocalChatGPTFiles
    readonly property string message: discord ? appModel.localDiscordImportMessage : appModel.localChatGPTImportMessage
    readonly property string prefix: discord ? "discordCard" : "chatExportCard"

    objectName: prefix
    implicitHeight: column.implicitHeight + 36

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 14
        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            Text {
                Accessible.role: Accessible.Heading
                Accessible.name: text
                text: ProfileRules.cardTitle(card.discord)
                textFormat: Text.PlainText
                font: Theme.sectionTitle
                color: Theme.ink
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: ProfileRules.cardDescription(card.discord)
                textFormat: Text.PlainText
                font: Theme.uiSmall
                color: Theme.mutedInk
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        Flow {
            spacing: 8
            Layout.fillWidth: true
            Repeater {
                model: ProfileRules.cardChips(card.discord, card.imported)
                StatChip {
                    required property string modelData
                    required property int index
                    objectName: card.prefix + ".chip" + index
                    text: modelData
                }
            }
        }
        Text {
            objectName: card.prefix + ".summary"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: card.source ? card.source.summary : ProfileRules.cardDefaultSummary(card.discord)
            textFormat: Text.PlainText
            font: Theme.uiSmall
            color: Theme.mutedInk
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            visible: card.message.length > 0
            spacing: 8
            Layout.fillWidth: true
            Symbol { name: "checkmark.seal.fill"; tint: Theme.accent; size: 13; Layout.alignment: Qt.AlignTop }
            Text {
                objectName: card.prefix + ".message"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: LinuxWording.text(card.message)
                textFormat: Text.PlainText
                font: Theme.rounded(13, Font.Bold)
                color: Theme.accent
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            PressButton {
                id: find
                objectName: card.prefix + ".find"
                text: ProfileRules.cardButtonTitle(card.discord, card.imported)
                enabled: !card.busy
                focusPolicy: Qt.StrongFocus
                opacity: enabled ? 1 : 0.6
                Layout.fillWidth: true
                implicitHeight: findRow.implicitHeight + 26
                onClicked: card.findRequested()
                background: Rectangle {
                    radius: 18
                    color: Theme.brandFill
                    border.color: "transparent"
                    border.width: 2
                }
                contentItem: RowLayout {
                    id: findRow
                    spacing: 10
                    BusyIndicator {
                        visible: card.busy
                        running: visible
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                    }
                    Symbol { visible: !card.busy; name: ProfileRules.cardButtonSymbol(card.discord); tint: Theme.white; size: 14 }
                    Text {
                        text: find.text
                        textFormat: Text.PlainText
                        font: Theme.rounded(13, Font.Bold)
                        color: Theme.white
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        Layout.fillWidth: true
                    }
                    Symbol { name: "lock.fill"; tint: Theme.white; size: 12 }
                }
            }
            TextActionButton {
                objectName: card.prefix + ".forget"
                visible: card.discord && card.imported
                text: qsTr("Forget")
                textColor: Theme.destructive
                labelFont: Theme.rounded(13, Font.Bold)
                onClicked: card.appModel.vault.forgetLocalDiscordData()
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// A download refused for lack of room: which model, how much is missing, and ways to make room.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var block: appModel.localModelStorageBlock ?? ({})

    objectName: "models.storageRecovery"
    implicitHeight: column.implicitHeight + padding * 2

    function act(action) {
        switch (action) {
        case "openSettings": PlatformEnvironment.openSystemSettings(); break
        case "refresh": appModel.models.refreshLocalStorageReport(); break
        case "clearTemp": appModel.models.clearTemporaryModelDownloads(); break
        case "clearChats": appModel.chat.clearLocalChatHistory(); break
        case "clearVault": appModel.vault.clearVault(); break
        }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: 38
                implicitHeight: 38
                radius: 19
                color: Qt.rgba(1, 1, 1, 0.78)
                Layout.alignment: Qt.AlignTop
                Symbol {
                    anchors.centerIn: parent
                    name: "internaldrive.fill"
                    tint: Theme.accent
                    size: 22
                }
            }
            ColumnLayout {
                spacing: 5
                Layout.fillWidth: true
                StateText {
                    objectName: "models.storageRecovery.title"
                    text: ModelsPageRules.recoveryTitle(card.block.descriptor ? card.block.descriptor.compactDisplayName : "")
                    font: Theme.rounded(16, Font.Bold)
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                StateText {
                    objectName: "models.storageRecovery.message"
                    text: card.block.shortMessage ?? ""
                    font: Theme.rounded(12, Font.Bold)
                    color: Theme.accent
                    Layout.fillWidth: true
                }
                StateText {
                    text: LinuxWording.text("Open System Settings > General > Storage. Delete unused apps or big files, come back, then tap Refresh.")
                    Layout.fillWidth: true
                }
            }
        }
        Flow {
            spacing: 10
            Layout.fillWidth: true
            Repeater {
                model: ModelsPageRules.recoveryButtons(card.appModel.localStorageReport)
                ModelButton {
                    required property var modelData
                    objectName: "models.storageRecovery." + modelData.action
                    primary: modelData.primary
                    symbol: modelData.symbol
                    text: modelData.title
                    onClicked: card.act(modelData.action)
                }
            }
        }
    }
}

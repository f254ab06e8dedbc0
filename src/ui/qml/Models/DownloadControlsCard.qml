import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The chat-model downloads the page manages: progress and Cancel, or the outcome and Retry.
FrostedCard {
    id: card
    required property AppModel appModel

    objectName: "models.downloadsCard"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        StateText {
            text: "Model downloads"
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            text: "Cancel stops only the selected chat-model download and discards its unfinished file. Retry starts from the beginning. Installed models and imported data are kept."
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        Repeater {
            model: KeyedRows { rows: card.appModel.models.downloadRows }
            ColumnLayout {
                id: entry
                required property var row
                readonly property var transfer: row.transfer ?? ({})
                readonly property var control: ModelsPageRules.downloadControl(transfer)
                objectName: "models.download." + row.id
                spacing: 8
                Layout.fillWidth: true
                StateText {
                    text: entry.row.displayName
                    font: Theme.uiSmall
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                DownloadProgressBlock {
                    objectName: entry.objectName + ".progress"
                    visible: entry.control.showsBar
                    transfer: entry.transfer
                    Layout.fillWidth: true
                }
                StateText {
                    objectName: entry.objectName + ".text"
                    visible: !entry.control.showsBar && entry.control.text.length > 0
                    text: entry.control.text
                    font: Theme.uiSmall
                    Layout.fillWidth: true
                }
                TextActionButton {
                    objectName: entry.objectName + ".cancel"
                    visible: entry.control.button === "cancel"
                    text: "Cancel download"
                    Accessible.name: "Cancel " + entry.row.displayName + " download"
                    onClicked: card.appModel.models.cancelDownload(entry.row.id)
                }
                TextActionButton {
                    objectName: entry.objectName + ".retry"
                    visible: entry.control.button === "retry"
                    text: "Retry download"
                    onClicked: card.appModel.models.retryDownload(entry.row.id)
                }
            }
        }
    }
}

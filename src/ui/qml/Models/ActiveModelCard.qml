import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Which local model is in force, in what state, with which preset and from which file.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var status: appModel.localModelStatus

    objectName: "models.activeModel"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 10
        RowLayout {
            spacing: 14
            Layout.fillWidth: true
            ModelIcon {
                modelId: card.appModel.models.activeLocalModelID
                size: 48
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true
                StateText {
                    text: "Current setup"
                    font: Theme.rounded(16, Font.DemiBold)
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                StateText {
                    objectName: "models.activeModel.title"
                    text: card.status.title ?? ""
                    font: Theme.uiSmall
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                StateText {
                    objectName: "models.activeModel.detail"
                    text: LinuxWording.text(card.status.detail ?? "")
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
        TwoLineBlock {
            objectName: "models.activeModel.preset"
            headline: card.appModel.models.runtimePresetHeadline
            detail: card.appModel.models.runtimePresetSupportText
            spacing: 6
            Layout.fillWidth: true
        }
        StateText {
            objectName: "models.activeModel.file"
            visible: text.length > 0
            text: card.status.fileName ?? ""
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
    }
}

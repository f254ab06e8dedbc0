import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One chat model of the shelf: icon, name, badges, memory and size line, caption, progress or
// failure, and its one main button.
ColumnLayout {
    id: rowView
    required property AppModel appModel
    property var row: ({})
    readonly property var transfer: row.transfer ?? ({})
    readonly property var action: ModelsPageRules.shelfActionMap(row)
    signal setUpRequested()

    objectName: "models.chatRow." + (row.id ?? "")
    spacing: 10
    Layout.topMargin: 4
    Layout.bottomMargin: 4

    function press() {
        switch (action.action) {
        case "activate": appModel.models.activate(row.id); break
        case "download": appModel.models.download(row.id); break
        case "setUp": rowView.setUpRequested(); break
        case "approve": appModel.models.openModelPage(row.id); break
        case "checkAccess": appModel.models.checkModelAccess(row.id); break
        }
    }

    RowLayout {
        spacing: 12
        Layout.fillWidth: true
        ModelIcon {
            modelId: rowView.row.id ?? ""
            size: 42
            Layout.alignment: Qt.AlignTop
        }
        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            StateText {
                objectName: rowView.objectName + ".name"
                text: rowView.row.displayName ?? ""
                font: Theme.rounded(16, Font.DemiBold)
                color: Theme.ink
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Flow {
                spacing: 8
                Layout.fillWidth: true
                Repeater {
                    model: ModelsPageRules.shelfBadges(rowView.row)
                    SmallBadge {
                        required property string modelData
                        required property int index
                        objectName: rowView.objectName + ".badge." + index
                        text: modelData
                        textColor: index === ModelsPageRules.shelfBadges(rowView.row).length - 1 ? Theme.ink : Theme.accent
                    }
                }
            }
            StateText {
                objectName: rowView.objectName + ".spec"
                text: ModelsPageRules.compactSpecLine(rowView.row.minimumMemoryGB ?? 0, rowView.row.estimatedStorageGB ?? 0,
                                                      rowView.row.supportsImage ?? false, rowView.row.supportsAudio ?? false)
                font: Theme.rounded(12, Font.Bold)
                color: Theme.ink
                maximumLineCount: 2
                Layout.fillWidth: true
            }
            StateText {
                objectName: rowView.objectName + ".caption"
                text: ModelsPageRules.statusCaption(rowView.row)
                Layout.fillWidth: true
            }
        }
    }
    StateText {
        objectName: rowView.objectName + ".failure"
        visible: rowView.transfer.state === "failed"
        text: rowView.transfer.message ?? ""
        color: Theme.accent
        Layout.fillWidth: true
    }
    // Made only while a download runs: most rows never show one.
    Loader {
        active: rowView.transfer.state === "downloading"
        visible: active
        Layout.fillWidth: true
        sourceComponent: DownloadProgressBlock {
            objectName: rowView.objectName + ".progress"
            transfer: rowView.transfer
        }
    }
    ModelButton {
        objectName: "local.model.action." + (rowView.row.id ?? "")
        text: rowView.action.title
        enabled: !rowView.action.disabled
        Accessible.name: ModelsPageRules.actionAccessibleName(rowView.row)
        Layout.fillWidth: true
        onClicked: rowView.press()
    }
}

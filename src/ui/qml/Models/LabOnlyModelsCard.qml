import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Known models that cannot be chat models here, so nobody mistakes them for downloads.
FrostedCard {
    id: card
    required property AppModel appModel

    objectName: "models.labOnly"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        StateText {
            text: "Labs / future models"
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            text: "These are not downloadable chat models in this build. They are here only so testing does not get confused with the real local model path."
            Layout.fillWidth: true
        }
        Repeater {
            model: KeyedRows { rows: card.appModel.models.labModelRows }
            ColumnLayout {
                id: entry
                required property var row
                required property int index
                objectName: "models.lab." + row.id
                spacing: 10
                Layout.fillWidth: true
                Rectangle {
                    visible: entry.index > 0
                    color: Theme.stroke
                    implicitHeight: 1
                    Layout.fillWidth: true
                }
                RowLayout {
                    spacing: 12
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    ModelIcon {
                        modelId: entry.row.id
                        size: 42
                        Layout.alignment: Qt.AlignTop
                    }
                    ColumnLayout {
                        spacing: 6
                        Layout.fillWidth: true
                        StateText {
                            text: entry.row.displayName
                            font: Theme.rounded(16, Font.DemiBold)
                            color: Theme.ink
                            maximumLineCount: 2
                            Layout.fillWidth: true
                        }
                        Flow {
                            spacing: 8
                            Layout.fillWidth: true
                            Repeater {
                                model: ModelsPageRules.labOnlyBadges(entry.row)
                                SmallBadge {
                                    required property string modelData
                                    text: modelData
                                }
                            }
                        }
                        StateText {
                            text: ModelsPageRules.labOnlyDetail(entry.row)
                            Layout.fillWidth: true
                        }
                    }
                }
                ModelButton {
                    objectName: entry.objectName + ".open"
                    primary: false
                    text: ModelsPageRules.labOnlyButtonTitle(entry.row.runtimeSupport)
                    Layout.fillWidth: true
                    Layout.bottomMargin: 4
                    onClicked: card.appModel.models.openModelPage(entry.row.id)
                }
            }
        }
    }
}

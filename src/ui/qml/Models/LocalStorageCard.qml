import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// How much room the local data takes: the total, four figures, each model file, clean-ups.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var report: appModel.localStorageReport

    objectName: "models.storage"
    implicitHeight: column.implicitHeight + padding * 2

    function act(action) {
        switch (action) {
        case "clearTemp": appModel.models.clearTemporaryModelDownloads(); break
        case "clearChats": appModel.chat.clearLocalChatHistory(); break
        case "clearVault": appModel.vault.clearVault(); break
        }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            StateText {
                text: "Local storage"
                font: Theme.sectionTitle
                color: Theme.ink
                Layout.fillWidth: true
            }
            StateText {
                objectName: "models.storage.status"
                text: ModelsPageRules.storageStatusLine(card.appModel.isRefreshingLocalStorageReport, card.report)
                font: Theme.uiSmall
                color: Theme.accent
                Layout.fillWidth: true
            }
            StateText {
                text: "Models are usually the big pieces. Your Velmora context and chat history stay local and are tiny by comparison."
                Layout.fillWidth: true
            }
        }
        TextActionButton {
            objectName: "models.storage.refresh"
            text: "Refresh"
            onClicked: card.appModel.models.refreshLocalStorageReport()
        }
        SourceStatsGrid {
            items: ModelsPageRules.storageFigures(card.report)
            Layout.fillWidth: true
        }
        ColumnLayout {
            visible: (card.report.modelItems ?? []).length > 0
            spacing: 8
            Layout.fillWidth: true
            StateText {
                text: "Installed model files"
                font: Theme.uiSmall
                color: Theme.ink
                Layout.fillWidth: true
            }
            Repeater {
                model: card.report.modelItems ?? []
                Rectangle {
                    id: item
                    required property var modelData
                    readonly property var descriptor: modelData.descriptor
                    objectName: "models.storage.item." + descriptor.id
                    radius: 18
                    color: Qt.rgba(1, 1, 1, 0.66)
                    implicitHeight: itemColumn.implicitHeight + 20
                    Layout.fillWidth: true
                    ColumnLayout {
                        id: itemColumn
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 10
                        RowLayout {
                            spacing: 10
                            Layout.fillWidth: true
                            ModelIcon {
                                modelId: item.descriptor.id
                                size: 34
                                Layout.alignment: Qt.AlignTop
                            }
                            ColumnLayout {
                                spacing: 3
                                Layout.fillWidth: true
                                StateText {
                                    text: item.descriptor.displayName
                                    font: Theme.rounded(12, Font.Bold)
                                    color: Theme.ink
                                    maximumLineCount: 2
                                    Layout.fillWidth: true
                                }
                                SmallBadge {
                                    visible: item.modelData.isActive
                                    text: "Active"
                                }
                                StateText {
                                    text: item.descriptor.fileName
                                    font: Theme.rounded(10, Font.Medium)
                                    maximumLineCount: 2
                                    elide: Text.ElideMiddle
                                    Layout.fillWidth: true
                                }
                            }
                        }
                        Flow {
                            spacing: 10
                            Layout.fillWidth: true
                            StateText {
                                text: ModelsPageRules.byteText(item.modelData.bytes)
                                font: Theme.rounded(12, Font.Bold)
                                color: Theme.accent
                                wrapMode: Text.NoWrap
                            }
                            ModelButton {
                                objectName: item.objectName + ".delete"
                                primary: false
                                text: "Delete"
                                labelFont: Theme.rounded(11, Font.Bold)
                                horizontalPadding: 10
                                verticalPadding: 8
                                Accessible.name: "Delete " + item.descriptor.displayName
                                onClicked: card.appModel.models.deleteModel(item.descriptor.id)
                            }
                        }
                    }
                }
            }
        }
        GridLayout {
            id: cleanups
            readonly property var buttons: ModelsPageRules.cleanupButtons(card.report)
            visible: buttons.length > 0
            columns: Math.max(1, Math.floor((width + columnSpacing) / (150 + columnSpacing)))
            columnSpacing: 8
            rowSpacing: 8
            Layout.fillWidth: true
            Repeater {
                model: cleanups.buttons
                ModelButton {
                    required property var modelData
                    objectName: "models.storage." + modelData.action
                    primary: false
                    text: modelData.title
                    Layout.fillWidth: true
                    onClicked: card.act(modelData.action)
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Storage, access and tuning, behind one disclosure.
Rectangle {
    id: section
    required property AppModel appModel
    required property var page
    readonly property bool expanded: page.showsModelTools
    readonly property var sections: ModelsPageRules.modelToolsSections(appModel.models.labModelRows.length > 0,
                                                                       appModel.localModelStorageBlock !== undefined && appModel.localModelStorageBlock !== null)

    objectName: "models.tools"
    radius: 24
    color: Qt.rgba(1, 1, 1, 0.82)
    border.color: Theme.stroke
    border.width: 1
    implicitHeight: group.implicitHeight + 36

    SoftShadow {
        anchors.fill: parent
        radius: parent.radius
        color: Theme.shadow
        blur: 14
        offsetY: 8
        z: -1
    }

    DisclosureGroup {
        id: group
        objectName: "models.tools.group"
        x: 18
        y: 18
        width: parent.width - 36
        title: "Storage, access & tuning"
        expanded: section.expanded
        contentTopPadding: 14
        onToggled: expanded => section.page.showsModelTools = expanded
        label: Component {
            RowLayout {
                spacing: 10
                Rectangle {
                    objectName: "models.tools.icon"
                    implicitWidth: 38
                    implicitHeight: 38
                    radius: 19
                    color: Theme.withOpacity(Theme.accentSoft, 0.42)
                    Symbol {
                        anchors.centerIn: parent
                        name: "wrench.and.screwdriver.fill"
                        tint: Theme.accent
                        size: 15
                    }
                }
                // The texts fill the column: a column whose items all keep their own width cannot
                // take the row's spare width, and the row then spreads it between icon and texts.
                ColumnLayout {
                    spacing: 3
                    Layout.fillWidth: true
                    Text {
                        objectName: "models.tools.title"
                        text: "Storage, access & tuning"
                        font: Theme.rounded(16, Font.Bold)
                        color: Theme.ink
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "models.tools.subtitle"
                        text: ModelsPageRules.modelToolsSubtitle(section.expanded)
                        font: Theme.rounded(10, Font.DemiBold)
                        color: Theme.mutedInk
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Layout.fillWidth: true
                    }
                }
            }
        }
        lazyContent: Component {
            ColumnLayout {
                spacing: 16
                LabOnlyModelsCard {
                    visible: section.sections.indexOf("labOnlyModelsCard") >= 0
                    appModel: section.appModel
                    Layout.fillWidth: true
                }
                LocalStorageCard {
                    appModel: section.appModel
                    Layout.fillWidth: true
                }
                StorageRecoveryCard {
                    visible: section.sections.indexOf("storageRecoveryCard") >= 0
                    appModel: section.appModel
                    Layout.fillWidth: true
                }
                DownloadAccessCard {
                    appModel: section.appModel
                    expanded: ModelsPageRules.accessCardExpanded(section.appModel.hasHuggingFaceAccessToken,
                                                                section.page.isEditingAccessToken, section.page.showsGatedGemmaSetup)
                    isEditingToken: section.page.isEditingAccessToken
                    showsGatedSetup: section.page.showsGatedGemmaSetup
                    onSetUpRequested: section.page.openGatedSetup()
                    onReplaceRequested: section.page.isEditingAccessToken = true
                    onDismissed: section.page.closeGatedSetup()
                    Layout.fillWidth: true
                }
                BenchmarkCard {
                    appModel: section.appModel
                    Layout.fillWidth: true
                }
                RuntimeControlsCard {
                    appModel: section.appModel
                    Layout.fillWidth: true
                }
            }
        }
    }
}

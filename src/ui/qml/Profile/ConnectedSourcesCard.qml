import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "Your sources": the account's linked providers and the vault's sources as one library, with
// badges for where each lives, then the providers that can still be linked.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var sources: appModel.lifeContext.unifiedDataSources
    readonly property var available: appModel.lifeContext.availableToAddSources

    objectName: "profile.sources"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 14

        ColumnLayout {
            spacing: 10
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                StateText {
                    text: "Your sources"
                    font: Theme.sectionTitle
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                StateText {
                    text: "Local and Velmora sources live in one library. The badges show where each source lives and whether a private local copy is available."
                    font: Theme.uiSmall
                    Layout.fillWidth: true
                }
            }
            LinkButton {
                objectName: "profile.sources.addMore"
                text: "Add more"
                onClicked: card.appModel.models.openWebPage(ConnectedSourcesRules.makerWebSite())
            }
        }

        Flow {
            spacing: 8
            Layout.fillWidth: true
            SourceLocationBadge { location: "onThisDevice" }
            SourceLocationBadge { location: "velmoraCloud" }
        }

        GridLayout {
            id: sourceGrid
            objectName: "profile.sources.grid"
            visible: card.sources.length > 0
            columns: ConnectedSourcesRules.columns(column.width, 176, 12)
            columnSpacing: 12
            rowSpacing: 12
            Layout.fillWidth: true
            Repeater {
                model: KeyedRows { rows: card.sources }
                UnifiedSourceTile {
                    required property var row
                    summary: row
                    // One column's width, also when the row is not full.
                    Layout.preferredWidth: (column.width - (sourceGrid.columns - 1) * 12) / sourceGrid.columns
                    Layout.alignment: Qt.AlignTop
                }
            }
        }
        StateText {
            objectName: "profile.sources.empty"
            visible: card.sources.length === 0
            text: "No sources yet. Add a private local file or connect an app through Velmora."
            font: Theme.uiSmall
            Layout.fillWidth: true
        }

        ColumnLayout {
            objectName: "profile.sources.addSection"
            visible: card.available.length > 0
            spacing: 10
            Layout.fillWidth: true
            StateText {
                text: "Add from Velmora"
                font: Theme.rounded(13, Font.Bold)
                color: Theme.accent
                Layout.fillWidth: true
            }
            GridLayout {
                id: addGrid
                columns: ConnectedSourcesRules.columns(column.width, 88, 12)
                columnSpacing: 12
                rowSpacing: 12
                Layout.fillWidth: true
                Repeater {
                    model: card.available
                    AvailableSourceTile {
                        required property string modelData
                        label: modelData
                        Layout.preferredWidth: (column.width - (addGrid.columns - 1) * 12) / addGrid.columns
                        Layout.fillHeight: true
                        onClicked: card.appModel.models.openWebPage(ConnectedSourcesRules.makerWebSite())
                    }
                }
            }
        }
    }
}

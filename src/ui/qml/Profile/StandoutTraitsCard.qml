import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "Standout traits": how many of the synced traits are shown, and one tile per standout trait.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var traits: SelfMapRules.standoutTraits(appModel.personalization)

    objectName: "profile.standoutTraits"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12

        StateText {
            Accessible.role: Accessible.Heading
            text: qsTr("Standout traits")
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            objectName: "profile.standoutTraits.line"
            text: SelfMapRules.standoutTraitsLine(card.appModel.personalization)
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        GridLayout {
            id: grid
            visible: card.traits.length > 0
            columns: ConnectedSourcesRules.columns(column.width, 160, 10)
            columnSpacing: 10
            rowSpacing: 10
            Layout.fillWidth: true
            Repeater {
                model: KeyedRows { rows: card.traits }
                Rectangle {
                    id: traitTile
                    required property var row
                    required property int index
                    objectName: "profile.standoutTraits.tile" + index
                    radius: 18
                    color: Qt.rgba(1, 1, 1, 0.72)
                    implicitHeight: traitColumn.implicitHeight + 28
                    // One column's width, also when the row is not full.
                    Layout.preferredWidth: (column.width - (grid.columns - 1) * 10) / grid.columns
                    Layout.fillHeight: true
                    ColumnLayout {
                        id: traitColumn
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 6
                        StateText {
                            objectName: traitTile.objectName + ".name"
                            text: traitTile.row.name
                            font: Theme.rounded(16, Font.DemiBold)
                            color: Theme.ink
                            Layout.fillWidth: true
                        }
                        StateText {
                            objectName: traitTile.objectName + ".category"
                            visible: text.length > 0
                            text: traitTile.row.category
                            font: Theme.rounded(13, Font.Bold)
                            color: Theme.accent
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
    }
}

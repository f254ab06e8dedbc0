import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "Tolva's little map of you": the account's headline, four tiles of what the workspace carries
// (memories, traits, sources, the private import) and three promises.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var snapshot: appModel.personalization

    objectName: "profile.selfMap"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 16

        RowLayout {
            spacing: 14
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: 48
                implicitHeight: 48
                radius: 16
                color: Theme.brandFill
                Layout.alignment: Qt.AlignTop
                Symbol { anchors.centerIn: parent; name: "heart.text.square.fill"; tint: Theme.white; size: 22 }
            }
            ColumnLayout {
                spacing: 5
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                StateText {
                    Accessible.role: Accessible.Heading
                    text: qsTr("Tolva's little map of you")
                    font: Theme.sectionTitle
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                StateText {
                    text: qsTr("Not a file cabinet. Not a score. Just the parts of your story this local workspace can carry into a better reply.")
                    font: Theme.uiSmall
                    Layout.fillWidth: true
                }
            }
        }

        Rectangle {
            radius: 18
            color: Qt.rgba(1, 1, 1, 0.72)
            border.color: Theme.stroke
            border.width: 1
            implicitHeight: headline.implicitHeight + 28
            Layout.fillWidth: true
            StateText {
                id: headline
                objectName: "profile.selfMap.headline"
                x: 14
                y: 14
                width: parent.width - 28
                text: card.snapshot ? card.snapshot.headline : ""
                font: Theme.uiBody
                color: Theme.ink
            }
        }

        GridLayout {
            id: tiles
            objectName: "profile.selfMap.tiles"
            columns: ConnectedSourcesRules.columns(column.width, 142, 10)
            columnSpacing: 10
            rowSpacing: 10
            Layout.fillWidth: true
            Repeater {
                model: SelfMapRules.tiles(card.snapshot, card.appModel.vault.sources)
                SelfPartTile {
                    required property var modelData
                    required property int index
                    objectName: "profile.selfMap.tile" + index
                    title: modelData.title
                    value: modelData.value
                    detail: modelData.detail
                    symbol: modelData.symbol
                    // One column's width, also when the row is not full.
                    Layout.preferredWidth: (column.width - (tiles.columns - 1) * 10) / tiles.columns
                    Layout.fillHeight: true
                }
            }
        }

        Flow {
            spacing: 8
            Layout.fillWidth: true
            StatChip { text: qsTr("You can refresh it") }
            StatChip { text: qsTr("Private threads stay local") }
            StatChip { text: qsTr("Tolva uses what helps") }
        }
    }
}

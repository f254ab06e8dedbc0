import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "Memory anchors": every memory of the account in plain words, or why there are none yet.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var memoryRows: SelfMapRules.memoryAnchors(appModel.personalization)

    objectName: "profile.memories"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12

        StateText {
            Accessible.role: Accessible.Heading
            text: qsTr("Memory anchors")
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        Repeater {
            model: KeyedRows { rows: card.memoryRows }
            Rectangle {
                id: anchorRow
                required property var row
                required property int index
                objectName: "profile.memories.row" + index
                radius: 18
                color: Qt.rgba(1, 1, 1, 0.72)
                implicitHeight: anchorLine.implicitHeight + 28
                Layout.fillWidth: true
                RowLayout {
                    id: anchorLine
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 10
                    Rectangle {
                        implicitWidth: 24
                        implicitHeight: 24
                        radius: 12
                        color: Theme.withOpacity(Theme.accentSoft, 0.42)
                        Layout.alignment: Qt.AlignTop
                        Symbol { anchors.centerIn: parent; name: "sparkle"; tint: Theme.accent; size: 12 }
                    }
                    StateText {
                        objectName: anchorRow.objectName + ".text"
                        text: anchorRow.row.text
                        font: Theme.uiBody
                        color: Theme.ink
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                    }
                }
            }
        }
        StateText {
            objectName: "profile.memories.empty"
            visible: card.memoryRows.length === 0
            text: qsTr("No memory anchors are synced yet. When Tolva has them, they show up here as plain-language reminders, not raw database rows.")
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
    }
}

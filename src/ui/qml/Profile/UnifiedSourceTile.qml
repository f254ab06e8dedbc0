import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One merged source: provider icon, title, local document count, where it lives, its detail.
Rectangle {
    id: tile
    required property var summary
    readonly property var style: ConnectedSourcesRules.tileStyle(summary)
    readonly property string countText: ConnectedSourcesRules.countText(summary.documentCount)

    objectName: "profile.sources.tile." + summary.id
    implicitHeight: column.implicitHeight + 26
    radius: 20
    color: Qt.rgba(1, 1, 1, 0.74)
    border.color: Theme.stroke
    border.width: 1

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 13
        spacing: 10
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            SourceTileIcon { style: tile.style; Layout.alignment: Qt.AlignTop }
            ColumnLayout {
                spacing: 5
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                StateText {
                    objectName: tile.objectName + ".title"
                    text: tile.style.title
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.ink
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                StateText {
                    objectName: tile.objectName + ".count"
                    visible: tile.countText.length > 0
                    text: tile.countText
                    font: Theme.rounded(10, Font.DemiBold)
                    Layout.fillWidth: true
                }
            }
        }
        Flow {
            spacing: 6
            Layout.fillWidth: true
            Repeater {
                model: tile.summary.locations
                SourceLocationBadge {
                    required property string modelData
                    location: modelData
                }
            }
        }
        StateText {
            objectName: tile.objectName + ".detail"
            text: tile.summary.detail
            font: Theme.rounded(11, Font.Medium)
            maximumLineCount: 2
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
}

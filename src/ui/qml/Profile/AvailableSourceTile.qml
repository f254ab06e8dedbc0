import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// A provider not linked yet: its icon with a plus, on a dashed tile that opens the maker's site.
PressButton {
    id: tile
    required property string label
    readonly property var style: ConnectedSourcesRules.style(label)

    objectName: "profile.sources.add." + label
    text: label
    implicitHeight: column.implicitHeight + 28
    leftPadding: 10
    rightPadding: 10

    background: DashedOutline {
        fill: Qt.rgba(1, 1, 1, 0.5)
        stroke: Theme.stroke
        radius: 20
    }
    contentItem: ColumnLayout {
        id: column
        spacing: 10
        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 14
            implicitWidth: 54
            implicitHeight: 54
            SourceTileIcon { style: tile.style }
            Rectangle {
                x: 54 - width / 2 + 5
                y: -width / 2 + 5 - 5
                width: 18
                height: 18
                radius: 9
                color: Theme.white
                Symbol { anchors.centerIn: parent; name: "plus.circle.fill"; size: 16; tint: Theme.accent }
            }
        }
        Text {
            text: tile.style.title
            textFormat: Text.PlainText
            font: Theme.uiSmall
            color: Theme.mutedInk
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 11
            Layout.fillWidth: true
            Layout.bottomMargin: 14
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// One navigation button of the sidebar; compact (a smaller tile, the title only) in a short
// window, so the threads below keep their room.
PressButton {
    id: button
    property string tabName
    property string title
    property string subtitle
    property string symbol
    property bool selected: false
    property bool compact: false

    objectName: "local.navigation." + tabName
    Accessible.name: title
    Accessible.role: Accessible.Button
    implicitHeight: row.implicitHeight + (compact ? 8 : 16)

    background: Item {
        SoftShadow {
            visible: button.selected
            anchors.fill: parent
            radius: 14
            color: Theme.shadow
            blur: 12
            offsetY: 6
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: button.selected ? Qt.rgba(1, 1, 1, 0.9) : "transparent"
            border.color: button.selected ? Theme.stroke : "transparent"
        }
    }
    contentItem: Item {
        RowLayout {
            id: row
            x: 9
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 18
            spacing: 10
            Item {
                implicitWidth: button.compact ? 24 : 30
                implicitHeight: button.compact ? 24 : 30
                CareSpectrumBar {
                    visible: button.selected
                    x: -9
                    anchors.verticalCenter: parent.verticalCenter
                    width: 3
                    height: button.compact ? 18 : 23
                    radius: 1.5
                }
                Rectangle {
                    anchors.fill: parent
                    radius: button.compact ? 8 : 10
                    color: Theme.withOpacity(Theme.accentSoft, button.selected ? 0.2 : 0.34)
                    Symbol {
                        anchors.centerIn: parent
                        name: button.symbol
                        tint: button.selected ? Theme.clay : Theme.accent
                        size: button.compact ? 13 : 15
                    }
                }
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Text {
                    text: button.title
                    textFormat: Text.PlainText
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                Text {
                    visible: !button.compact
                    text: button.subtitle
                    textFormat: Text.PlainText
                    font: Theme.rounded(9, Font.DemiBold)
                    color: Theme.mutedInk
                    Layout.fillWidth: true
                }
            }
        }
    }
}

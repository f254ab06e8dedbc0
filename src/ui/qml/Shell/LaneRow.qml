import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// One conversation lane in the thread list.
PressButton {
    id: row
    property string title
    property string subtitle
    property string symbol
    property bool active: false

    // Distinct from the chat header's controls that show the same lane.
    Accessible.name: qsTr("Open the %1 thread").arg(title)
    Accessible.description: subtitle
    reportsChoice: true
    choiceActive: active
    implicitHeight: content.implicitHeight + 16
    opacity: enabled ? 1 : 0.55

    background: Item {
        SoftShadow {
            visible: row.active
            anchors.fill: parent
            radius: 13
            color: Theme.shadow
            blur: 10
            offsetY: 5
        }
        Rectangle {
            anchors.fill: parent
            radius: 13
            color: Qt.rgba(1, 1, 1, row.active ? 0.92 : 0.54)
            border.color: row.active ? Theme.withOpacity(Theme.accent, 0.24) : Theme.stroke
        }
    }
    contentItem: Item {
        RowLayout {
            id: content
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 20
            spacing: 9
            Rectangle {
                implicitWidth: 26
                implicitHeight: 26
                radius: 13
                color: Theme.withOpacity(Theme.accentSoft, row.active ? 0.26 : 0.42)
                Symbol {
                    anchors.centerIn: parent
                    name: row.symbol
                    tint: row.active ? Theme.clay : Theme.accent
                    size: 13
                }
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Text {
                    text: row.title
                    textFormat: Text.PlainText
                    font: Theme.rounded(12, Font.Bold)
                    color: Theme.ink
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "laneSubtitle"
                    text: row.subtitle
                    textFormat: Text.PlainText
                    font: Theme.rounded(10, Font.DemiBold)
                    color: Theme.mutedInk
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
            }
        }
    }
}

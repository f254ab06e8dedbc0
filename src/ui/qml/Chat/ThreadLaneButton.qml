import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// One lane of the thread switcher; availability changes only its mark.
PressButton {
    id: lane
    property string title
    property string subtitle
    property string symbol
    property bool active: false
    property bool available: false

    Accessible.name: qsTr("Switch to %1").arg(title)
    Accessible.description: subtitle
    reportsChoice: true
    choiceActive: active
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 16
    opacity: enabled ? 1 : 0.55

    background: Rectangle {
        radius: height / 2
        color: lane.active ? Theme.brandFill : Qt.rgba(1, 1, 1, 0.76)
        border.color: lane.active ? "transparent" : Theme.stroke
    }
    contentItem: Item {
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Rectangle {
                implicitWidth: 24
                implicitHeight: 24
                radius: 12
                color: lane.active ? Qt.rgba(1, 1, 1, 0.2) : Theme.withOpacity(Theme.accentSoft, 0.52)
                Symbol { anchors.centerIn: parent; name: lane.symbol; tint: lane.active ? "white" : Theme.accent; size: 12 }
            }
            ColumnLayout {
                spacing: 1
                Text {
                    text: lane.title
                    textFormat: Text.PlainText
                    font: Theme.rounded(12, Font.Bold)
                    color: lane.active ? "white" : Theme.ink
                }
                Text {
                    objectName: "laneButtonSubtitle"
                    text: lane.subtitle
                    textFormat: Text.PlainText
                    font: Theme.rounded(10, Font.DemiBold)
                    color: lane.active ? Qt.rgba(1, 1, 1, 0.86) : Theme.mutedInk
                    elide: Text.ElideRight
                    Layout.maximumWidth: 240
                }
            }
            Symbol {
                objectName: "laneStatusMark"
                name: lane.available ? "checkmark.circle.fill" : "exclamationmark.circle"
                tint: lane.active ? Qt.rgba(1, 1, 1, 0.9) : lane.available ? Theme.accent : Theme.mutedInk
                size: 11
            }
        }
    }
}

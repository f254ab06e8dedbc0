import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// Where a source lives: on this computer or in the Velmora cloud.
Rectangle {
    id: badge
    required property string location
    readonly property var look: ConnectedSourcesRules.locationBadge(location)
    readonly property color ink: look.textColor === "accent" ? Theme.accent : look.textColor

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 12
    radius: height / 2
    color: look.fill === "assistantTint" ? Theme.assistantTint : look.fill
    Accessible.role: Accessible.StaticText
    Accessible.name: look.label

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Symbol { name: badge.look.symbol; size: 9; tint: badge.ink }
        Text {
            text: badge.look.label
            textFormat: Text.PlainText
            font: Theme.rounded(9, Font.Bold)
            color: badge.ink
        }
    }
}

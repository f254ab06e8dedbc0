import QtQuick
import Velmora.Ui

// Where a source lane's context lives ("LOCAL", "VELMORA").
Rectangle {
    id: badge
    property string text
    property string symbol
    property color tint: Theme.accent

    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: Theme.withOpacity(tint, 0.08)
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        Symbol { name: badge.symbol; tint: badge.tint; size: 8 }
        Text {
            text: badge.text
            textFormat: Text.PlainText
            font: Theme.rounded(7, Font.Black)
            color: badge.tint
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One titled section of a reply's details.
ColumnLayout {
    id: section
    property string title
    property string symbol
    spacing: 7
    Layout.fillWidth: true

    RowLayout {
        spacing: 5
        Symbol { name: section.symbol; tint: Theme.accent; size: 11 }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: section.title
            textFormat: Text.PlainText
            font: Theme.rounded(10, Font.Bold)
            color: Theme.accent
        }
    }
}

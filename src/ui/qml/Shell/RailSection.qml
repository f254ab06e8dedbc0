import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One titled card of the context rail.
Rectangle {
    id: section
    property string title
    property string symbol
    default property alias content: body.data

    Layout.fillWidth: true
    Layout.leftMargin: 18
    Layout.rightMargin: 18
    implicitHeight: column.implicitHeight + 28
    radius: 18
    color: Qt.rgba(1, 1, 1, 0.66)
    border.color: Theme.stroke

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: section.width - 28
        spacing: 11
        RowLayout {
            spacing: 6
            Symbol {
                name: section.symbol
                tint: Theme.ink
                size: 13
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: section.title
                textFormat: Text.PlainText
                font: Theme.rounded(12, Font.Bold)
                color: Theme.ink
            }
        }
        ColumnLayout {
            id: body
            spacing: 10
            Layout.fillWidth: true
        }
    }
}

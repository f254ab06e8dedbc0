import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One interpreted trait of Tolva's read.
Rectangle {
    id: row
    property var trait: ({})

    objectName: "railTrait"
    implicitHeight: column.implicitHeight + 20
    radius: 12
    color: Qt.rgba(1, 1, 1, 0.58)

    ColumnLayout {
        id: column
        x: 10
        y: 10
        width: row.width - 20
        spacing: 5
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: row.trait.title ?? ""
                textFormat: Text.PlainText
                font: Theme.rounded(12, Font.Bold)
                color: Theme.ink
                maximumLineCount: 2
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: ViewRules.confidenceLabel(row.trait.confidence ?? 0)
                textFormat: Text.PlainText
                font: Theme.rounded(10, Font.Bold)
                color: Theme.accent
            }
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: row.trait.summary ?? ""
            textFormat: Text.PlainText
            font: Theme.rounded(11, Font.Medium)
            color: Theme.mutedInk
            maximumLineCount: 3
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One vault source of the rail.
Rectangle {
    id: row
    property var source: ({})
    readonly property string kind: source.kind ?? ""

    objectName: "railSource"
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
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 22
                implicitHeight: 22
                radius: 11
                color: Theme.withOpacity(Theme.accentSoft, 0.44)
                Symbol {
                    anchors.centerIn: parent
                    name: ViewRules.sourceIconName(row.kind)
                    tint: Theme.accent
                    size: 12
                }
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: row.source.title ?? ""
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
                    text: ViewRules.sourceCountsLine(ViewRules.sourceKindTitle(row.kind), row.source.documentCount ?? 0, row.source.recordCount ?? 0)
                    textFormat: Text.PlainText
                    font: Theme.rounded(10, Font.DemiBold)
                    color: Theme.mutedInk
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: row.source.summary ?? ""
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

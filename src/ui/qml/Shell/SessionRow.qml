import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// One saved local conversation; the active one carries a check mark and a tint.
PressButton {
    id: row
    property var session: ({})
    property bool active: false

    objectName: "local.session." + (session.id ?? "")
    Accessible.name: session.title ?? ""
    Accessible.description: qsTr("Saved Private Tolva conversation")
    reportsChoice: true
    choiceActive: active
    implicitHeight: column.implicitHeight + 20

    background: Rectangle {
        radius: 12
        color: row.active ? Theme.withOpacity(Theme.accentSoft, 0.5) : Qt.rgba(1, 1, 1, 0.58)
    }
    contentItem: Item {
        ColumnLayout {
            id: column
            x: 10
            y: 10
            width: Math.max(0, parent.width - 20)
            spacing: 4
            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                Text {
                    text: "Private Tolva"
                    textFormat: Text.PlainText
                    font: Theme.rounded(10, Font.Bold)
                    color: Theme.accent
                    Layout.fillWidth: true
                }
                Symbol {
                    objectName: "sessionActiveMark"
                    visible: row.active
                    name: "checkmark.circle.fill"
                    tint: Theme.accent
                    size: 12
                }
            }
            Text {
                text: row.session.title ?? ""
                textFormat: Text.PlainText
                font: Theme.rounded(12, Font.Bold)
                color: Theme.ink
                maximumLineCount: 2
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Text {
                text: row.session.modelDisplayName ?? ""
                textFormat: Text.PlainText
                font: Theme.rounded(10, Font.DemiBold)
                color: Theme.mutedInk
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
}

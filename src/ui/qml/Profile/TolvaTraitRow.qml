import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One trait of a vault source, compact: its title, how well it matches as plain text and what it
// means; no evidence, chip or outline.
Rectangle {
    id: traitRow
    property var trait: ({})

    radius: 16
    color: Qt.rgba(1, 1, 1, 0.72)
    implicitHeight: column.implicitHeight + 24

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: traitRow.width - 24
        spacing: 6
        StateText {
            objectName: traitRow.objectName + ".title"
            text: traitRow.trait.title ?? ""
            font: Theme.rounded(Theme.uiSmall.pixelSize, Font.Bold)
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            objectName: traitRow.objectName + ".confidence"
            text: ViewRules.confidenceLabel(traitRow.trait.confidence ?? 0)
            font: Theme.rounded(10, Font.Bold)
            color: Theme.accent
            Layout.fillWidth: true
        }
        StateText {
            text: traitRow.trait.summary ?? ""
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// One likely export found on disk: its kind, name, folder and size and date, and Import.
Rectangle {
    id: row
    required property var candidate  // {id, url, fileName, kind, locationLabel, sizeBytes, modifiedAt}
    property bool discord: false
    property bool importing: false
    property bool canImport: true
    // Indexed by the last import: nothing left to import here.
    property bool imported: false
    signal importRequested()

    implicitHeight: content.implicitHeight + 24
    radius: 18
    color: Qt.rgba(1, 1, 1, 0.74)
    border.color: Theme.stroke
    border.width: 1

    RowLayout {
        id: content
        x: 12
        y: 12
        width: row.width - 24
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 38
            implicitHeight: 38
            radius: 10
            color: Theme.assistantTint
            Symbol {
                anchors.centerIn: parent
                name: ProfileRules.candidateSymbol(row.discord, row.candidate.kind)
                tint: Theme.accent
                size: 18
            }
        }
        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: row.candidate.fileName
                textFormat: Text.PlainText
                font: Theme.rounded(13, Font.Bold)
                color: Theme.ink
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: ProfileRules.candidateKindLabel(row.discord, row.candidate.kind)
                textFormat: Text.PlainText
                font: Theme.rounded(10, Font.Bold)
                color: Theme.accent
            }
            // Two lines at most, cut in the middle: the folder's start and its last names both show.
            TextMetrics {
                id: locationMetrics
                font: location.font
                text: row.candidate.locationLabel
                elide: Text.ElideMiddle
                elideWidth: Math.max(0, 2 * location.width - 2 * location.font.pixelSize)
            }
            Text {
                id: location
                objectName: row.objectName + ".location"
                Accessible.role: Accessible.StaticText
                Accessible.name: row.candidate.locationLabel
                text: locationMetrics.elidedText
                textFormat: Text.PlainText
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 10
                font.weight: Font.Medium
                color: Theme.mutedInk
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 2
                Layout.fillWidth: true
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: ProfileRules.candidateMetadata(row.discord, row.candidate.sizeBytes, row.candidate.modifiedAt)
                textFormat: Text.PlainText
                font: Theme.rounded(10, Font.Medium)
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
        }
        CapsuleAction {
            objectName: row.objectName + ".import"
            Layout.alignment: Qt.AlignVCenter
            text: row.imported ? qsTr("Imported") : qsTr("Import")
            symbol: row.imported ? "checkmark.circle.fill" : ""
            busy: row.importing
            enabled: row.canImport && !row.imported
            onClicked: row.importRequested()
        }
    }
}

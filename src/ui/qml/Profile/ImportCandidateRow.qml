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
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: row.candidate.locationLabel
                textFormat: Text.PlainText
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 10
                font.weight: Font.Medium
                color: Theme.mutedInk
                elide: Text.ElideMiddle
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
            text: qsTr("Import")
            busy: row.importing
            enabled: row.canImport
            onClicked: row.importRequested()
        }
    }
}

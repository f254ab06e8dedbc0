import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One trait of Tolva's read: its title, how well it matches, what it means and up to two
// pieces of evidence.
Rectangle {
    id: traitCard
    property var trait: ({})
    readonly property var evidence: ReadCardRules.evidenceLines(trait.evidence ?? [])

    radius: 18
    color: Qt.rgba(1, 1, 1, 0.76)
    border.color: Theme.stroke
    border.width: 1
    implicitHeight: column.implicitHeight + 28

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: traitCard.width - 28
        spacing: 8

        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            StateText {
                objectName: traitCard.objectName + ".title"
                text: traitCard.trait.title ?? ""
                font: Theme.rounded(13, Font.Bold)
                color: Theme.ink
                Layout.fillWidth: true
            }
            Rectangle {
                radius: height / 2
                color: Theme.withOpacity(Theme.accentSoft, 0.55)
                implicitWidth: Math.min(confidence.implicitWidth, column.width - 16) + 16
                implicitHeight: confidence.implicitHeight + 8
                Text {
                    id: confidence
                    objectName: traitCard.objectName + ".confidence"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    x: 8
                    y: 4
                    width: parent.width - 16
                    text: ViewRules.confidenceLabel(traitCard.trait.confidence ?? 0)
                    textFormat: Text.PlainText
                    font: Theme.rounded(10, Font.Bold)
                    color: Theme.accent
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                }
            }
        }
        StateText {
            text: traitCard.trait.summary ?? ""
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        ColumnLayout {
            objectName: traitCard.objectName + ".evidence"
            visible: traitCard.evidence.length > 0
            spacing: 4
            Layout.fillWidth: true
            Repeater {
                model: traitCard.evidence
                StateText {
                    required property string modelData
                    text: modelData
                    font: Theme.rounded(11, Font.Medium)
                    color: Theme.accent
                    Layout.fillWidth: true
                }
            }
        }
    }
}

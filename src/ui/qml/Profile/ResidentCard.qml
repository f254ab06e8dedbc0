import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// Who answers: the one resident, Tolva, and the tone it keeps. Nothing to change here.
FrostedCard {
    id: card

    objectName: "residentCard"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 14
        StateText {
            text: "Resident"
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                StateText {
                    text: "Tolva"
                    font: Qt.font({ family: Theme.roundedFamily, pixelSize: 16, weight: Font.Bold })
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                StateText {
                    text: "Warm, perceptive, emotionally wise"
                    font: Theme.uiSmall
                    color: Theme.accent
                    Layout.fillWidth: true
                }
            }
            StatChip {
                text: "Adaptive"
            }
        }
        StateText {
            text: "Tolva is familiar, intuitive, grounded, and emotionally resonant. It helps people feel more seen, more honest, and more connected without turning every conversation into matchmaking."
            font: Theme.uiBody
            Layout.fillWidth: true
        }
        FactRow {
            title: "Continuity tone"
            detail: "Carries the full weight of your shared history \u2014 inside jokes, unfinished threads, emotional texture, and the specific way you two talk."
            Layout.fillWidth: true
        }
    }
}

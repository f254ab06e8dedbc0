import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The selected person, shown beside the directory until the dossier takes this place.
Rectangle {
    id: card
    required property AppModel appModel
    readonly property var person: appModel.people.selectedPerson

    objectName: "selectedPersonCard"
    implicitHeight: column.implicitHeight + 40
    radius: 24
    color: Qt.rgba(1, 1, 1, 0.82)
    border.color: Theme.stroke

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 12
        RowLayout {
            spacing: 14
            PersonAvatar {
                person: card.person
                size: 64
            }
            ColumnLayout {
                spacing: 3
                Layout.fillWidth: true
                Text {
                    objectName: "selectedPersonName"
                    Layout.fillWidth: true
                    text: card.person.name ?? ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.sectionTitle
                    color: Theme.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "selectedPersonRole"
                    Layout.fillWidth: true
                    text: card.person.roleLabel ?? ""
                    textFormat: Text.PlainText
                    font: Theme.rounded(12, Font.DemiBold)
                    color: Theme.accent
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Text {
            objectName: "selectedPersonPreview"
            Layout.fillWidth: true
            text: card.person.learningPreview ?? ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.rounded(13, Font.Medium)
            color: Theme.mutedInk
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: card.person.signals ?? []
                Rectangle {
                    id: signalChip
                    required property var modelData
                    implicitWidth: chip.implicitWidth + 18
                    implicitHeight: chip.implicitHeight + 10
                    radius: height / 2
                    color: Theme.withOpacity(Theme.accent, 0.08)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: signalChip.modelData.title
                    RowLayout {
                        id: chip
                        anchors.centerIn: parent
                        spacing: 5
                        Symbol {
                            name: signalChip.modelData.systemImage
                            tint: Theme.accent
                            size: 11
                        }
                        Text {
                            text: signalChip.modelData.title
                            textFormat: Text.PlainText
                            font: Theme.rounded(10, Font.Bold)
                            color: Theme.ink
                        }
                    }
                }
            }
        }
    }
}

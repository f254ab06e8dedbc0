import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// A few of the user's own recent Messages words for the person's thread, each keepable as a
// keepsake; shown only for the person's own thread.
ColumnLayout {
    id: section
    required property AppModel appModel
    property var person: ({})
    readonly property var state: person.examples ?? ({ state: "none" })

    objectName: "messagesExamples"
    spacing: 8

    RowLayout {
        objectName: "messagesExamplesLoading"
        visible: section.state.state === "loading"
        spacing: 8
        BusyIndicator { implicitWidth: 18; implicitHeight: 18; running: parent.visible }
        StateText {
            Layout.fillWidth: true
            text: "Finding a few recent examples from your side of this Messages thread\u2026"
            font: Theme.rounded(10, Font.Medium)
        }
    }
    StateText {
        objectName: "messagesExamplesFailed"
        visible: section.state.state === "failed"
        Layout.fillWidth: true
        text: section.state.message ?? ""
        font: Theme.rounded(10, Font.Medium)
    }
    ColumnLayout {
        visible: section.state.state === "loaded"
        spacing: 8
        Layout.fillWidth: true
        RowLayout {
            Layout.fillWidth: true
            spacing: 5
            Symbol {
                objectName: "messagesExamplesSymbol"
                name: "message.fill"
                tint: Theme.accent
                size: 10
            }
            Text {
                objectName: "messagesExamplesTitle"
                text: "A FEW WORDS YOU SENT"
                textFormat: Text.PlainText
                font.family: Theme.roundedFamily
                font.pixelSize: 10
                font.weight: Font.Bold
                font.letterSpacing: 0.8
                color: Theme.accent
                Accessible.role: Accessible.Heading
                Accessible.name: "A few words you sent"
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "messagesExamplesPlace"
                text: LinuxWording.text("ON THIS MAC")
                textFormat: Text.PlainText
                font: Theme.rounded(9, Font.Bold)
                color: Theme.systemGreen
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        StateText {
            objectName: "messagesExamplesEmpty"
            visible: (section.state.items ?? []).length === 0
            Layout.fillWidth: true
            text: "No recent readable sent examples were found. Incoming messages are never loaded for this view."
            font: Theme.rounded(10, Font.Medium)
        }
        Repeater {
            model: section.state.items ?? []
            Rectangle {
                id: example
                required property var modelData
                objectName: "messagesExample." + example.modelData.id
                Layout.fillWidth: true
                implicitHeight: exampleColumn.implicitHeight + 32
                radius: 12
                color: Theme.withOpacity(Theme.accentSoft, 0.2)
                ColumnLayout {
                    id: exampleColumn
                    x: 16
                    y: 16
                    width: example.width - 32
                    spacing: 3
                    StateText {
                        Layout.fillWidth: true
                        text: example.modelData.text
                        font: Theme.serif(16)
                        color: Theme.ink
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        StateText {
                            text: example.modelData.dateText
                            font: Theme.rounded(10, Font.Medium)
                            Layout.fillWidth: true
                        }
                        TextButton {
                            objectName: "keepExample"
                            flat: true
                            enabled: !example.modelData.isKept
                            text: example.modelData.isKept ? "Kept" : "Keep"
                            icon.source: "image://symbol/heart/" + Theme.accent.toString().substring(1)
                            icon.width: 11
                            icon.height: 11
                            font: Qt.font({ family: Theme.defaultFamily, pixelSize: 11, weight: Font.DemiBold })
                            palette.buttonText: Theme.accent
                            onClicked: section.appModel.people.keepExample(section.person.id, example.modelData.id)
                        }
                    }
                }
            }
        }
        StateText {
            Layout.fillWidth: true
            text: LinuxWording.text("Recent words, not a summary of your relationship. Only your sent messages appear. They stay temporary unless you tap Keep to save a copy on this Mac.")
            font: Theme.rounded(10, Font.Medium)
        }
    }
}

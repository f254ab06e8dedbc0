import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "The little things": the keepsakes the user kept about the person, newest first, with their
// edit and remove controls; the header button opens the editor for a new one.
Rectangle {
    id: card
    required property AppModel appModel
    property var person: ({})
    readonly property var keepsakes: person.keepsakes ?? []

    // A keepsake to edit, or null to add one.
    signal editorRequested(var keepsake)

    objectName: "keepsakesCard"
    implicitHeight: column.implicitHeight + 44
    radius: 24
    color: Qt.rgba(1.0, 0.965, 0.935, 1)
    border.color: Theme.withOpacity(Theme.accent, 0.12)

    ColumnLayout {
        id: column
        x: 22
        y: 22
        width: card.width - 44
        spacing: 16

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                RowLayout {
                    spacing: 5
                    Symbol { name: "heart.fill"; tint: Theme.accent; size: 9 }
                    Text {
                        text: "THE LITTLE THINGS"
                        textFormat: Text.PlainText
                        font.family: Theme.roundedFamily
                        font.pixelSize: 9
                        font.weight: Font.Bold
                        font.letterSpacing: 1.2
                        color: Theme.accent
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: "What you want to remember"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.serif(21, Font.DemiBold)
                    color: Theme.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            ModelButton {
                objectName: "keepsakeButton"
                primary: false
                symbol: "plus"
                textColor: Theme.accent
                text: card.person.keepsakeButtonTitle ?? ""
                onClicked: {
                    if (card.person.canHoldKeepsakes) card.editorRequested(null)
                    else card.appModel.people.isShowingMessagesSource = true
                }
            }
        }

        Repeater {
            model: card.keepsakes
            Rectangle {
                id: keepsakeRow
                required property var modelData
                objectName: "keepsakeRow." + keepsakeRow.modelData.id
                Layout.fillWidth: true
                implicitHeight: rowColumn.implicitHeight + 32
                radius: 16
                color: Qt.rgba(1, 1, 1, 0.8)
                ColumnLayout {
                    id: rowColumn
                    x: 16
                    y: 16
                    width: keepsakeRow.width - 32
                    spacing: 10
                    TextEdit {
                        objectName: "keepsakeText"
                        Layout.fillWidth: true
                        text: keepsakeRow.modelData.text
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font: Theme.serif(16)
                        color: Theme.ink
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    RowLayout {
                        spacing: 6
                        Layout.fillWidth: true
                        Symbol { name: "lock.fill"; tint: Theme.mutedInk; size: 10 }
                        StateText {
                            objectName: "keepsakeSource"
                            text: keepsakeRow.modelData.sourceLabel + " \u00b7 " + keepsakeRow.modelData.dateText
                            font: Theme.rounded(10, Font.Medium)
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        TextButton {
                            objectName: "keepsakeEdit"
                            visible: keepsakeRow.modelData.isEditable
                            text: "Edit"
                            flat: true
                            font: Theme.rounded(10, Font.Medium)
                            palette.buttonText: Theme.mutedInk
                            Accessible.name: "Edit keepsake: " + keepsakeRow.modelData.text
                            onClicked: card.editorRequested(keepsakeRow.modelData)
                        }
                        TextButton {
                            objectName: "keepsakeRemove"
                            flat: true
                            icon.source: "image://symbol/heart.slash/" + Theme.mutedInk.toString().substring(1)
                            icon.width: 12
                            icon.height: 12
                            ToolTip.visible: hovered
                            ToolTip.text: "Remove this keepsake"
                            Accessible.name: "Remove keepsake: " + keepsakeRow.modelData.text
                            onClicked: card.appModel.people.removeKeepsake(card.person.id, keepsakeRow.modelData.id)
                        }
                    }
                }
            }
        }

        ColumnLayout {
            visible: card.keepsakes.length === 0
            spacing: 8
            Layout.fillWidth: true
            StateText {
                objectName: "keepsakePrompt"
                Layout.fillWidth: true
                text: "Their very specific laugh. The way they show up. That story only the two of you find funny."
                font: Theme.serif(14)
                lineHeight: 1.25
            }
            StateText {
                Layout.fillWidth: true
                text: "Save something that feels like " + (card.person.name ?? "") + ". These are prompts for you, not things Tolva assumes."
                font: Theme.rounded(11, Font.Medium)
            }
        }

        StateText {
            objectName: "keepsakesFooter"
            Layout.fillWidth: true
            text: LinuxWording.text("Only on this Mac \u00b7 saved in your encrypted people collection")
            font: Theme.rounded(10, Font.Medium)
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "Pieces of your story": the photos the user linked, a few of their own Messages words, and
// the remembered moments; without moments or a thread it says the story has room to grow.
Rectangle {
    id: card
    required property AppModel appModel
    property var person: ({})
    readonly property color tone: person.color ?? Theme.accent
    readonly property var photos: person.photos ?? []
    readonly property var moments: person.moments ?? []

    objectName: "personMoments"
    implicitHeight: column.implicitHeight + 44
    radius: 24
    color: Qt.rgba(1, 1, 1, 0.82)

    ColumnLayout {
        id: column
        x: 22
        y: 22
        width: card.width - 44
        spacing: 16

        RowLayout {
            spacing: 10
            Symbol { name: "sparkles.rectangle.stack.fill"; tint: card.tone; size: 18 }
            Text {
                text: "Pieces of your story"
                textFormat: Text.PlainText
                font: Theme.rounded(19, Font.DemiBold)
                color: Theme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        ColumnLayout {
            visible: card.photos.length > 0
            spacing: 8
            Layout.fillWidth: true
            Flickable {
                objectName: "linkedPhotos"
                Layout.fillWidth: true
                implicitHeight: 110
                contentWidth: photoRow.implicitWidth
                clip: true
                flickableDirection: Flickable.HorizontalFlick
                Row {
                    id: photoRow
                    spacing: 10
                    Repeater {
                        model: card.photos
                        Item {
                            id: tile
                            required property var modelData
                            objectName: "linkedPhoto." + tile.modelData.id
                            width: 140
                            height: 110
                            Accessible.role: Accessible.Graphic
                            Accessible.name: "Photo you linked to " + (card.person.name ?? "")
                            Image {
                                anchors.fill: parent
                                source: tile.modelData.url
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                                clip: true
                            }
                            // Rounds the tile's corners against the card behind it.
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: -7
                                radius: 21
                                color: "transparent"
                                border.width: 7
                                border.color: Qt.rgba(1, 1, 1, 1)
                            }
                        }
                    }
                }
            }
            StateText {
                text: "Photos you linked \u00b7 no face matching"
                font: Theme.rounded(10, Font.Medium)
            }
        }

        MessagesExamples {
            appModel: card.appModel
            person: card.person
            visible: card.person.hasMessagesConversation ?? false
            Layout.fillWidth: true
        }

        Repeater {
            model: card.moments
            Rectangle {
                id: moment
                required property var modelData
                objectName: "momentCard." + moment.modelData.id
                Layout.fillWidth: true
                implicitHeight: momentColumn.implicitHeight + 30
                radius: 16
                color: Theme.withOpacity(card.tone, 0.05)
                ColumnLayout {
                    id: momentColumn
                    x: 15
                    y: 15
                    width: moment.width - 30
                    spacing: 7
                    RowLayout {
                        Layout.fillWidth: true
                        Symbol { name: moment.modelData.isLocal ? "lock" : "cloud"; tint: Theme.mutedInk; size: 10 }
                        StateText {
                            text: moment.modelData.source
                            font: Theme.rounded(10, Font.Medium)
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        StateText {
                            objectName: "momentUpdated"
                            visible: text.length > 0
                            text: moment.modelData.updatedText
                            font: Theme.rounded(10, Font.Medium)
                            wrapMode: Text.NoWrap
                        }
                    }
                    StateText {
                        objectName: "momentTitle"
                        Layout.fillWidth: true
                        text: moment.modelData.title
                        font: Theme.rounded(14, Font.DemiBold)
                        color: Theme.ink
                    }
                    TextEdit {
                        Layout.fillWidth: true
                        text: moment.modelData.text
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font: Qt.font({ family: Theme.defaultFamily, pixelSize: 13 })
                        color: Theme.ink
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }

        StateText {
            objectName: "emptyStory"
            visible: card.person.showsEmptyStory ?? false
            Layout.fillWidth: true
            text: "Your story has room to grow. Connect a source or keep a thought above; Tolva won\u2019t fill the gaps with made-up memories."
            font: Qt.font({ family: Theme.defaultFamily, pixelSize: 13 })
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The hero card: a short introduction to the screen beside (or above) the relationship canvas.
Item {
    id: hero
    required property AppModel appModel
    property bool reduceMotion: false
    // A sheet over the whole screen hides the canvas: its breath waits.
    property bool covered: false
    // Side by side when the copy, the gap and the canvas's minimum fit inside the insets.
    readonly property bool sideBySide: width - 56 >= 480 + 28 + 410

    objectName: "peopleHero"
    implicitHeight: layout.implicitHeight + 56

    SoftShadow {
        anchors.fill: parent
        radius: 26
        color: Theme.withOpacity(Theme.midnight, 0.18)
        blur: 24
        offsetY: 14
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: 26
        clip: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Theme.storyFillStops[0][1] }
            GradientStop { position: 0.5; color: Theme.storyFillStops[1][1] }
            GradientStop { position: 1.0; color: Theme.storyFillStops[2][1] }
        }
        Glow {
            x: card.width / 2 - 430 - width / 2
            y: card.height / 2 - 160 - height / 2
            diameter: 340
            blur: 18
            color: Theme.withOpacity(Theme.accent, 0.18)
        }
        Glow {
            x: card.width / 2 + 440 - width / 2
            y: card.height / 2 + 170 - height / 2
            diameter: 300
            blur: 20
            color: Theme.withOpacity(Theme.mint, 0.14)
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 26
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.1)
    }

    GridLayout {
        id: layout
        x: 28
        y: 28
        width: hero.width - 56
        columns: hero.sideBySide ? 2 : 1
        columnSpacing: 28
        rowSpacing: 20

        ColumnLayout {
            spacing: 12
            Layout.maximumWidth: hero.sideBySide ? 480 : -1
            Layout.preferredWidth: hero.sideBySide ? 480 : layout.width
            Layout.alignment: Qt.AlignVCenter

            Text {
                text: "YOUR PEOPLE"
                textFormat: Text.PlainText
                font: Qt.font({ family: Theme.roundedFamily, pixelSize: 10, weight: Font.Black, letterSpacing: 1.25 })
                color: Theme.gold
            }
            Text {
                objectName: "peopleHeroTitle"
                Layout.fillWidth: true
                text: "People, in context."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Qt.font({ family: "DejaVu Serif", pixelSize: 38, weight: Font.Medium })
                color: Theme.white
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                text: "One part of your world. Include only the context you want Tolva to use."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.rounded(13, Font.Medium)
                color: Qt.rgba(1, 1, 1, 0.66)
            }
            ColumnLayout {
                spacing: 9
                Layout.topMargin: 8
                Repeater {
                    model: [
                        { symbol: "person.crop.circle", text: "Choose someone in your circle" },
                        { symbol: "heart.text.square", text: "Keep a moment. Correct Tolva’s read." },
                        { symbol: "bubble.left.and.bubble.right", text: "Find a small way to reconnect" }
                    ]
                    RowLayout {
                        id: promise
                        required property var modelData
                        spacing: 8
                        Symbol {
                            name: promise.modelData.symbol
                            tint: Qt.rgba(1, 1, 1, 0.88)
                            size: 13
                        }
                        Text {
                            text: promise.modelData.text
                            textFormat: Text.PlainText
                            font: Theme.rounded(12, Font.Medium)
                            color: Qt.rgba(1, 1, 1, 0.88)
                        }
                    }
                }
            }
            PressButton {
                id: heroButton
                objectName: "peopleHeroButton"
                text: hero.appModel.people.heroButtonTitle
                focusPolicy: Qt.StrongFocus
                implicitWidth: heroButtonRow.implicitWidth + 28
                implicitHeight: heroButtonRow.implicitHeight + 20
                onClicked: hero.appModel.people.openSources()
                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.12)
                    border.width: heroButton.activeFocus ? 2 : 0
                    border.color: Qt.rgba(1, 1, 1, 0.6)
                }
                contentItem: Item {
                    RowLayout {
                        id: heroButtonRow
                        anchors.centerIn: parent
                        spacing: 6
                        Symbol {
                            name: "plus.circle"
                            tint: Theme.white
                            size: 13
                        }
                        Text {
                            id: heroButtonText
                            text: heroButton.text
                            textFormat: Text.PlainText
                            font: Theme.rounded(12, Font.DemiBold)
                            color: Theme.white
                        }
                    }
                }
            }
        }
        RelationshipCanvas {
            appModel: hero.appModel
            reduceMotion: hero.reduceMotion
            covered: hero.covered
            Layout.fillWidth: true
            Layout.fillHeight: hero.sideBySide
            Layout.minimumWidth: hero.sideBySide ? 410 : 0
            Layout.minimumHeight: hero.sideBySide ? 270 : 280
            Layout.preferredHeight: hero.sideBySide ? 300 : 280
        }
    }
}

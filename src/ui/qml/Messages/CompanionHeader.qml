import QtQuick
import QtQuick.Shapes
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The companion's top band: the breathing mark, what the screen does and reads, and the three
// promises as pills. Nothing in it can be pressed: the sheet around it has the "Done".
Rectangle {
    id: header
    required property MessagesCompanionController controller
    property bool reduceMotion: false
    // The screen's pulse, 0 to 1 and back.
    property real pulse: 0
    // The pet's clock, which the screen's pulse steps with.
    readonly property PetSpriteAnimator petAnimator: companionPet.animator

    objectName: "companionHeader"
    color: Qt.rgba(1, 1, 1, 0.46)
    implicitHeight: row.implicitHeight + 40

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        spacing: 16

        Item {
            objectName: "replayTolvaMark"
            Layout.preferredWidth: 82
            Layout.preferredHeight: 78
            Accessible.role: Accessible.Graphic
            Accessible.name: "Tolva connecting chosen relationship context"

            Rectangle {
                width: 72
                height: 72
                anchors.centerIn: parent
                radius: 36
                color: "transparent"
                // A radial fade from white at the top-leading corner to the soft accent.
                Shape {
                    objectName: "companionHalo"
                    anchors.fill: parent
                    z: -0.5  // under the outline, over the shadow
                    ShapePath {
                        strokeWidth: -1
                        fillGradient: RadialGradient {
                            centerX: 0; centerY: 0; centerRadius: 46
                            focalX: 0; focalY: 0; focalRadius: 3
                            GradientStop { position: 0; color: Theme.white }
                            GradientStop { position: 1; color: Theme.withOpacity(Theme.accentSoft, 0.72) }
                        }
                        startX: 0; startY: 36
                        PathArc { x: 72; y: 36; radiusX: 36; radiusY: 36 }
                        PathArc { x: 0; y: 36; radiusX: 36; radiusY: 36 }
                    }
                }
                border.width: 1
                border.color: Theme.withOpacity(Theme.accent, 0.2)
                SoftShadow {
                    anchors.fill: parent
                    z: -1
                    radius: 36
                    offsetY: 7
                    blur: 10 + 8 * header.pulse
                    color: Theme.withOpacity(Theme.accent, 0.12 + 0.12 * header.pulse)
                }
            }
            PetSprite {
                id: companionPet
                objectName: "companionPet"
                width: 64
                height: 69
                anchors.centerIn: parent
                anchors.verticalCenterOffset: 2
                isThinking: header.controller.isAnalyzing
                presenceLevel: header.controller.draft === undefined ? 0.12 : 0.58
                reduceMotion: header.reduceMotion
                Accessible.ignored: true
            }
            // Shifted off the centre, then scaled about the centre of their unshifted frame: the
            // pulse moves them towards and away from the pet as it grows and shrinks them.
            Symbol {
                id: star
                objectName: "companionStar"
                name: "sparkle"
                tint: Theme.accent
                size: 11
                x: parent.width / 2 - size / 2 + 31
                y: parent.height / 2 - size / 2 - 25
                transform: Scale {
                    readonly property real factor: header.reduceMotion ? 1 : 0.74 + 0.42 * header.pulse
                    origin.x: star.size / 2 - 31
                    origin.y: star.size / 2 + 25
                    xScale: factor
                    yScale: factor
                }
            }
            Symbol {
                id: heart
                objectName: "companionHeart"
                name: "heart.fill"
                tint: Theme.accent
                size: 9
                x: parent.width / 2 - size / 2 - 30
                y: parent.height / 2 - size / 2 + 25
                transform: Scale {
                    readonly property real factor: header.reduceMotion ? 1 : 1.08 - 0.3 * header.pulse
                    origin.x: heart.size / 2 + 30
                    origin.y: heart.size / 2 - 25
                    xScale: factor
                    yScale: factor
                }
            }
        }

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Text {
                text: "Discover your relationship constellation"
                textFormat: Text.PlainText
                font: Theme.rounded(25, Font.Bold)
                color: Theme.ink
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                text: "Find the exes, family, friends, and loves who shaped your life\u2014then tell Tolva what it got right."
                textFormat: Text.PlainText
                font: Theme.rounded(13, Font.Medium)
                color: Theme.mutedInk
                wrapMode: Text.Wrap
                maximumLineCount: 2
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                text: "Messages + Contacts + chosen Photos \u2022 processed locally"
                textFormat: Text.PlainText
                font: Theme.rounded(10, Font.Bold)
                color: Theme.accent
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Repeater {
            model: [{ title: "You connect", symbol: "hand.tap.fill" },
                    { title: "Local model only", symbol: "cpu.fill" },
                    { title: "Undo anytime", symbol: "arrow.uturn.backward.circle.fill" }]
            delegate: Rectangle {
                id: pill
                required property var modelData
                objectName: "trustPill." + modelData.title
                implicitWidth: pillRow.implicitWidth + 20
                implicitHeight: pillRow.implicitHeight + 14
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.7)
                border.width: 1
                border.color: Theme.stroke
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.title
                RowLayout {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 5
                    Symbol { name: pill.modelData.symbol; tint: Theme.mutedInk; size: 11 }
                    Text {
                        text: pill.modelData.title
                        textFormat: Text.PlainText
                        font: Theme.rounded(10, Font.Bold)
                        color: Theme.mutedInk
                    }
                }
            }
        }
    }
}

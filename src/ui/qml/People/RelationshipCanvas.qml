import QtQuick
import Velmora.App
import Velmora.Ui

// The relationship canvas: at most five people around a glowing "YOU" tile, each joined to it
// by a gradient line.
Rectangle {
    id: canvas
    required property AppModel appModel
    property bool reduceMotion: false
    // Hidden under a sheet: the breath holds where it is.
    property bool covered: false
    readonly property var nodes: appModel.people.canvasPeople

    objectName: "relationshipCanvas"
    Accessible.role: Accessible.Graphic
    Accessible.name: "Relationship canvas"
    radius: 24
    color: Qt.rgba(1, 1, 1, 0.035)
    border.color: Qt.rgba(1, 1, 1, 0.08)

    RelationshipLinksItem {
        id: links
        objectName: "relationshipLinks"
        anchors.fill: parent
        startColor: Theme.withOpacity(Theme.gold, 0.6)
        endColor: Theme.withOpacity(Theme.accent, 0.24)
        nodes: canvas.nodes.map(person => ({
            x: person.unitX * canvas.width,
            y: person.unitY * canvas.height,
            confirmed: person.isConfirmed
        }))
    }

    Item {
        id: tile
        objectName: "relationshipYouTile"
        width: 80
        height: 80
        anchors.centerIn: parent
        // The breathing glow: radius 15 at rest, 24 at full, eased in and out over 2.8 s, a
        // pixel a step; at rest when motion is reduced, held while the window cannot be seen.
        readonly property real glow: 15 + 9 * breath.value
        OnScreen {
            id: onScreen
            item: tile
        }
        SlowSwing {
            id: breath
            objectName: "relationshipBreath"
            duration: 2800
            steps: 9
            running: !canvas.reduceMotion
            paused: !onScreen.shown || canvas.covered
        }
        Glow {
            anchors.centerIn: parent
            diameter: 80
            blur: tile.glow
            color: Theme.withOpacity(Theme.accent, 0.22)
        }
        Rectangle {
            anchors.fill: parent
            radius: 26
            color: Theme.withOpacity(Theme.midnight, 0.92)
            border.color: Qt.rgba(1, 1, 1, 0.18)
            Column {
                anchors.centerIn: parent
                spacing: 4
                Symbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "heart.fill"
                    tint: Theme.accent
                    size: 21
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "YOU"
                    textFormat: Text.PlainText
                    font: Qt.font({ family: Theme.roundedFamily, pixelSize: 9, weight: Font.Black, letterSpacing: 1 })
                    color: Theme.white
                }
            }
        }
    }

    Repeater {
        model: KeyedRows { rows: canvas.nodes }
        RelationshipNode {
            required property var row
            appModel: canvas.appModel
            person: row
            reduceMotion: canvas.reduceMotion
            x: Math.max(0, Math.min(canvas.width - width, row.unitX * canvas.width - width / 2))
            y: Math.max(0, Math.min(canvas.height - height, row.unitY * canvas.height - height / 2))
        }
    }

    Text {
        objectName: "relationshipCanvasCaption"
        visible: canvas.nodes.length === 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: canvas.height - 18 - height / 2
        text: canvas.appModel.people.canvasCaption
        textFormat: Text.PlainText
        font: Theme.rounded(10, Font.DemiBold)
        color: Qt.rgba(1, 1, 1, 0.5)
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}

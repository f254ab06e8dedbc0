import QtQuick
import QtQuick.Shapes
import Velmora.Ui

// The Wallet page's backdrop: the theme's top colour, a pink glow from the top-right corner
// and a lavender one from the bottom-left.
Rectangle {
    id: backdrop
    color: Theme.backgroundTop
    clip: true

    component CornerGlow: Shape {
        id: glow
        property color tint
        property real startRadius
        property real endRadius
        property real centreX
        property real centreY
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: glow.centreX; centerY: glow.centreY
                centerRadius: glow.endRadius
                focalX: glow.centreX; focalY: glow.centreY
                GradientStop { position: 0.0; color: glow.tint }
                GradientStop { position: glow.startRadius / glow.endRadius; color: glow.tint }
                GradientStop { position: 1.0; color: Qt.rgba(glow.tint.r, glow.tint.g, glow.tint.b, 0) }
            }
            startX: 0; startY: 0
            PathLine { x: glow.width; y: 0 }
            PathLine { x: glow.width; y: glow.height }
            PathLine { x: 0; y: glow.height }
            PathLine { x: 0; y: 0 }
        }
    }

    CornerGlow {
        tint: Theme.withOpacity(Theme.accentSoft, 0.2)
        startRadius: 20
        endRadius: 520
        centreX: backdrop.width
        centreY: 0
    }
    CornerGlow {
        tint: Qt.rgba(0.77, 0.72, 1.0, 0.16)
        startRadius: 10
        endRadius: 460
        centreX: 0
        centreY: backdrop.height
    }
}

import QtQuick
import QtQuick.Shapes
import Velmora.Ui

// The Wallet page's backdrop: the theme's top colour, a pink glow from the top-right corner
// and a lavender one from the bottom-left.
Rectangle {
    id: backdrop
    color: Theme.backgroundTop
    clip: true

    // A radial glow from one corner, painted only over the square it reaches: beyond its end
    // radius it is clear, and the software renderer pays for every pixel a shape covers.
    component CornerGlow: Shape {
        id: glow
        property color tint
        property real startRadius
        property real endRadius
        property bool fromRight
        property bool fromBottom
        readonly property real centreX: fromRight ? width : 0
        readonly property real centreY: fromBottom ? height : 0
        width: endRadius
        height: endRadius
        x: fromRight ? backdrop.width - width : 0
        y: fromBottom ? backdrop.height - height : 0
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
        fromRight: true
    }
    CornerGlow {
        tint: Qt.rgba(0.77, 0.72, 1.0, 0.16)
        startRadius: 10
        endRadius: 460
        fromBottom: true
    }
}

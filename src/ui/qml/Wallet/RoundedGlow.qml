import QtQuick
import QtQuick.Shapes
import Velmora.Ui

// A radial light drawn inside a rounded rectangle, so the card's corners cut it off: a disc
// of the colour (soft-edged by blur), or with ring set a thin circle outline.
Shape {
    id: glow
    property real cornerRadius: 30
    property color color
    property real centreX
    property real centreY
    property real radius: 100
    property real blur: 0
    property bool ring: false

    readonly property real outer: radius + Math.max(blur, 1)
    readonly property color clear: Qt.rgba(color.r, color.g, color.b, 0)

    ShapePath {
        strokeWidth: -1
        fillGradient: RadialGradient {
            centerX: glow.centreX; centerY: glow.centreY
            centerRadius: glow.outer
            focalX: glow.centreX; focalY: glow.centreY
            GradientStop { position: 0.0; color: glow.ring ? glow.clear : glow.color }
            GradientStop { position: Math.max(0, (glow.radius - glow.blur - 1) / glow.outer); color: glow.ring ? glow.clear : glow.color }
            GradientStop { position: glow.radius / glow.outer; color: glow.color }
            GradientStop { position: 1.0; color: glow.clear }
        }
        startX: glow.cornerRadius; startY: 0
        PathLine { x: glow.width - glow.cornerRadius; y: 0 }
        PathArc { x: glow.width; y: glow.cornerRadius; radiusX: glow.cornerRadius; radiusY: glow.cornerRadius }
        PathLine { x: glow.width; y: glow.height - glow.cornerRadius }
        PathArc { x: glow.width - glow.cornerRadius; y: glow.height; radiusX: glow.cornerRadius; radiusY: glow.cornerRadius }
        PathLine { x: glow.cornerRadius; y: glow.height }
        PathArc { x: 0; y: glow.height - glow.cornerRadius; radiusX: glow.cornerRadius; radiusY: glow.cornerRadius }
        PathLine { x: 0; y: glow.cornerRadius }
        PathArc { x: glow.cornerRadius; y: 0; radiusX: glow.cornerRadius; radiusY: glow.cornerRadius }
    }
}

import QtQuick
import Velmora.Ui
import QtQuick.Shapes

// A blurred disc: a radial fade from the colour at the centre to nothing at the edge.
Shape {
    id: glow
    property color color: Theme.accentSoft
    property real diameter: 200
    property real blur: 30

    width: diameter + blur * 2
    height: diameter + blur * 2

    ShapePath {
        strokeWidth: -1
        fillGradient: RadialGradient {
            centerX: glow.width / 2; centerY: glow.height / 2
            centerRadius: glow.width / 2
            focalX: centerX; focalY: centerY
            GradientStop { position: 0.0; color: glow.color }
            GradientStop { position: glow.diameter / glow.width * 0.72; color: glow.color }
            GradientStop { position: 1.0; color: Qt.rgba(glow.color.r, glow.color.g, glow.color.b, 0) }
        }
        startX: 0; startY: glow.height / 2
        PathArc { x: glow.width; y: glow.height / 2; radiusX: glow.width / 2; radiusY: glow.height / 2 }
        PathArc { x: 0; y: glow.height / 2; radiusX: glow.width / 2; radiusY: glow.height / 2 }
    }
}

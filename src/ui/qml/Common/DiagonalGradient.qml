import QtQuick
import QtQuick.Shapes
import Velmora.Ui

// A rounded rectangle (a circle when the radius is half its side) filled with a linear gradient
// from its top-leading to its bottom-trailing corner; Rectangle's own gradients run only
// across or down.
Shape {
    id: fill
    property real radius: 0
    property color startColor: Theme.accent
    property color endColor: Theme.accent
    readonly property real corner: Math.max(0, Math.min(radius, width / 2, height / 2))

    antialiasing: true
    ShapePath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            x1: 0; y1: 0; x2: fill.width; y2: fill.height
            GradientStop { position: 0; color: fill.startColor }
            GradientStop { position: 1; color: fill.endColor }
        }
        startX: fill.corner; startY: 0
        PathLine { x: fill.width - fill.corner; y: 0 }
        PathArc { x: fill.width; y: fill.corner; radiusX: fill.corner; radiusY: fill.corner }
        PathLine { x: fill.width; y: fill.height - fill.corner }
        PathArc { x: fill.width - fill.corner; y: fill.height; radiusX: fill.corner; radiusY: fill.corner }
        PathLine { x: fill.corner; y: fill.height }
        PathArc { x: 0; y: fill.height - fill.corner; radiusX: fill.corner; radiusY: fill.corner }
        PathLine { x: 0; y: fill.corner }
        PathArc { x: fill.corner; y: 0; radiusX: fill.corner; radiusY: fill.corner }
    }
}

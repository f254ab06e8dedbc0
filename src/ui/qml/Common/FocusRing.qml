import QtQuick
import Velmora.Ui

// The accent ring of a control that holds the keyboard's focus: a 2-point line just outside the
// outline of the control's frame (its background, or the control itself), so it shows on an
// accent-filled button too. A list scrolls a focused control into view with room for it.
Rectangle {
    id: ring
    // The frame to outline: a child of the ring's parent, or the parent itself.
    property Item frame: parent
    property bool shown: false
    readonly property real offset: 3
    readonly property Rectangle shape: frame as Rectangle
    readonly property bool ownFrame: frame === parent || frame === null

    objectName: "focusRing"
    visible: shown && frame !== null
    x: (ownFrame ? 0 : frame.x) - offset
    y: (ownFrame ? 0 : frame.y) - offset
    width: (frame ? frame.width : 0) + 2 * offset
    height: (frame ? frame.height : 0) + 2 * offset
    radius: shape !== null && shape.radius > 0 ? Math.min(shape.radius + offset, height / 2) : offset + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    z: 100
}

import QtQuick

// Opens and closes the panel inside it by its height, with a 0.18 s ease-in-out. The panel
// keeps its own size and is clipped while the height moves; `motionRunning` tells when a
// motion is under way (view tests wait for its end before they click). Where nothing can see
// it (no window shown yet) the change is immediate.
Item {
    id: reveal
    property bool shown: false
    default property alias content: frame.data
    property real openness: shown ? 1 : 0
    readonly property bool motionRunning: motion.running

    implicitHeight: Math.round(frame.implicitHeight * openness)
    visible: openness > 0
    clip: openness < 1

    Behavior on openness {
        enabled: reveal.Window.window !== null && reveal.Window.window.visible
        NumberAnimation { id: motion; duration: 180; easing.type: Easing.InOutQuad }
    }

    Column {
        id: frame
        width: reveal.width
    }
}

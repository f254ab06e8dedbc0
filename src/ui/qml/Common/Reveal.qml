import QtQuick
import QtQuick.Controls
import Velmora.Ui

// Opens and closes the panel inside it by its height, with a 0.18 s ease-in-out. The panel
// keeps its own size and is clipped while the height moves; `motionRunning` tells when a
// motion is under way (view tests wait for its end before they click). Where nothing can see
// it (no window shown yet), or where the desktop asks for less motion, the change is immediate.
// A panel taller than `maximumHeight` scrolls inside it.
Item {
    id: reveal
    property bool shown: false
    default property alias content: frame.data
    property real openness: shown ? 1 : 0
    property real maximumHeight: Infinity
    readonly property bool motionRunning: motion.running
    readonly property real openHeight: Math.min(frame.implicitHeight, Math.max(0, Math.floor(maximumHeight)))

    implicitHeight: Math.round(openHeight * openness)
    visible: openness > 0
    clip: openness < 1 || frame.implicitHeight > openHeight

    // What a control opens is brought into view in the lists around it, once it stands open.
    function bringIntoView() {
        if (shown && !motion.running && visible)
            ViewRules.bringIntoView(reveal)
    }
    onShownChanged: if (shown) Qt.callLater(bringIntoView)
    Connections {
        target: motion
        function onRunningChanged() { if (!motion.running) reveal.bringIntoView() }
    }

    Behavior on openness {
        enabled: !DesktopPreferences.reduceMotion && reveal.Window.window !== null && reveal.Window.window.visible
        NumberAnimation { id: motion; duration: 180; easing.type: Easing.InOutQuad }
    }

    Flickable {
        id: scroller
        width: reveal.width
        height: reveal.openHeight
        contentWidth: width
        contentHeight: frame.implicitHeight
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
        Column {
            id: frame
            width: reveal.width
        }
    }
}

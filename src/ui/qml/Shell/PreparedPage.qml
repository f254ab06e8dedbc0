import QtQuick

// A page of the detail pane that is ready before its tab is chosen: it is made between frames
// once the window has shown its first frame, so choosing the tab only shows it. A `fresh` page
// is made again the same way after each visit, so every visit starts from its defaults; any
// other page is kept as it was left.
Loader {
    id: prepared
    required property bool shown
    // False while the page has nothing to show, such as the account's pages for a guest.
    property bool wanted: true
    property bool fresh: false
    property bool windowStarted: false

    function prepare() {
        if (wanted && windowStarted) active = true
    }

    visible: shown
    // Made between frames while hidden; a page still being made when its tab is chosen is
    // finished at once.
    asynchronous: !shown
    active: false

    onShownChanged: {
        if (shown) {
            active = true
        } else if (fresh && active) {
            active = false
            Qt.callLater(prepare)
        }
    }
    onWantedChanged: Qt.callLater(prepare)
    Component.onCompleted: if (shown) active = true

    Connections {
        target: prepared.Window.window
        enabled: !prepared.windowStarted
        function onFrameSwapped() {
            prepared.windowStarted = true
            Qt.callLater(prepared.prepare)
        }
    }
}

import QtQuick
import QtQuick.Window
import Velmora.App
import Velmora.Ui

// The pet window "tolvaPet": a small frameless panel floating over other windows; the
// locked card while the app lock is closed, the safe-start view without a workspace.
Window {
    id: window
    property AppModel appModel: null
    property AppLock appLock: null
    // False while the application is in the background with the lock on.
    property bool privateContentVisible: true
    readonly property bool safeStart: appModel === null
    readonly property bool unlocked: appLock !== null && appLock.isUnlocked === true

    signal openWindowRequested(string identifier)
    signal hideWindowRequested(string identifier)
    signal quitRequested()

    objectName: "tolvaPet"
    title: "Tolva Pet"
    width: safeStart ? 320 : Theme.petWindowWidth
    height: safeStart ? 420 : Theme.petWindowHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: safeStart ? Qt.Window
                     : Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.NoDropShadowWindowHint
    // Without a compositor a see-through window is drawn black: the pet then sits on an
    // opaque card of the theme's background.
    readonly property bool opaque: safeStart || !DesktopPreferences.canDrawTransparency
    color: opaque ? Theme.backgroundTop : "transparent"

    Rectangle {
        objectName: "petOpaqueCard"
        visible: window.opaque && !window.safeStart
        anchors.fill: parent
        color: Theme.backgroundTop
        border.width: 1
        border.color: Theme.stroke
    }

    // The pet has no title bar: Escape and Ctrl+W put it away (the Tolva menu brings it back).
    Shortcut {
        enabled: !window.safeStart
        sequences: [StandardKey.Cancel, "Ctrl+W"]
        onActivated: window.hideWindowRequested("tolvaPet")
    }

    Loader {
        anchors.fill: parent
        sourceComponent: window.safeStart ? safeStartView : window.unlocked ? petContent : lockedCard
    }
    Component {
        id: safeStartView
        SafeStartView {
            onQuitRequested: window.quitRequested()
        }
    }
    Component {
        id: lockedCard
        LockedPetCard {}
    }
    Component {
        id: petContent
        PetWindowContent {
            appModel: window.appModel
            privateContentVisible: window.privateContentVisible
            onOpenMainWindowRequested: window.openWindowRequested("main")
            onStartWindowDrag: window.startSystemMove()
        }
    }
}

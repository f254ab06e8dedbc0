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
    color: safeStart ? Theme.backgroundTop : "transparent"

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

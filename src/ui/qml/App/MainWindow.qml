import QtQuick
import QtQuick.Controls
import Velmora.App
import Velmora.Ui

// The main window "main": the root view, or the safe-start view without a workspace, with
// the application's command menus.
ApplicationWindow {
    id: window
    property AppModel appModel: null
    property AppLock appLock: null
    property MacAppUpdateController appUpdater: null
    property string accountServerHost: ""
    property PasswordPrompt passwordPrompt: null
    // Another copy holds the data folder: no workspace here, and nothing to open.
    property bool dataFolderInUse: false
    readonly property bool safeStart: appModel === null

    signal openWindowRequested(string identifier)
    signal hideWindowRequested(string identifier)
    signal quitRequested()

    objectName: "main"
    title: "Velmora Local"
    width: Theme.mainWindowWidth
    height: Theme.mainWindowHeight
    minimumWidth: safeStart ? 280 : Theme.shellMinimumWidth
    minimumHeight: safeStart ? 200 : Theme.shellMinimumHeight
    color: Theme.backgroundTop
    // The style's own controls (switches, check boxes, sliders, text fields) mark the keyboard's
    // focus and a selection in the theme's accent.
    palette.highlight: Theme.accent

    menuBar: CommandMenus {
        visible: !window.safeStart
        appUpdater: window.appUpdater
        onOpenWindowRequested: identifier => window.openWindowRequested(identifier)
        onHideWindowRequested: identifier => window.hideWindowRequested(identifier)
        onAboutRequested: about.open()
        onCloseWindowRequested: window.close()
        onQuitRequested: window.quitRequested()
    }

    AppDialog {
        id: about
        objectName: "aboutDialog"
        title: "Velmora Local"
        message: (window.appUpdater !== null ? window.appUpdater.currentVersionLabel + "\n\n" : "")
                 + "Your personal AI. Private chats, people and context stay on this computer."
    }

    Loader {
        anchors.fill: parent
        sourceComponent: window.dataFolderInUse ? dataFolderInUseView : window.safeStart ? safeStartView : rootView
    }
    Component {
        id: dataFolderInUseView
        DataFolderInUseView {
            onQuitRequested: window.quitRequested()
        }
    }
    Component {
        id: safeStartView
        SafeStartView {
            onQuitRequested: window.quitRequested()
        }
    }
    Component {
        id: rootView
        RootView {
            appModel: window.appModel
            appLock: window.appLock
            appUpdater: window.appUpdater
            accountServerHost: window.accountServerHost
            passwordPrompt: window.passwordPrompt
        }
    }
}

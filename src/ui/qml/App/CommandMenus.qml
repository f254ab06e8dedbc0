import QtQuick
import QtQuick.Controls
import Velmora.App
import Velmora.Ui

// The command menus of the main window: the application's own (update check, quit) and
// "Tolva" (open the pet or the main window). The tray offers the same commands.
MenuBar {
    id: menus
    property MacAppUpdateController appUpdater: null
    signal openWindowRequested(string identifier)
    signal quitRequested()

    objectName: "commandMenus"

    Menu {
        title: qsTr("&Velmora Local")
        Action {
            objectName: "checkForUpdatesCommand"
            text: "Check for Updates…"
            enabled: menus.appUpdater !== null && menus.appUpdater.canCheckForUpdates === true
            onTriggered: menus.appUpdater.checkForUpdates()
        }
        MenuSeparator {}
        Action {
            text: qsTr("&Quit")
            shortcut: StandardKey.Quit
            onTriggered: menus.quitRequested()
        }
    }
    Menu {
        title: qsTr("&Tolva")
        Action {
            objectName: "openTolvaPetCommand"
            text: "Open Tolva Pet"
            shortcut: "Ctrl+Shift+P"
            onTriggered: menus.openWindowRequested("tolvaPet")
        }
        Action {
            objectName: "openMainWindowCommand"
            text: "Open Velmora Local"
            onTriggered: menus.openWindowRequested("main")
        }
    }
}

import QtQuick
import QtQuick.Controls
import Velmora.App
import Velmora.Ui

// The command menus of the main window: the application's own (about, update check, close,
// quit) and "Tolva" (open or hide the pet, open the main window). The tray offers the same
// commands. Shortcuts are written out so the menus can show them.
MenuBar {
    id: menus
    property MacAppUpdateController appUpdater: null
    signal openWindowRequested(string identifier)
    signal hideWindowRequested(string identifier)
    signal aboutRequested()
    signal closeWindowRequested()
    signal quitRequested()

    objectName: "commandMenus"

    // A title is highlighted while its menu is open or the pointer is over it, not after the
    // menu was closed with Escape.
    delegate: MenuBarItem {
        id: title
        objectName: "menuTitle." + text.replace("&", "")
        // The mnemonic's "&" marks Alt's letter; a screen reader hears the title alone.
        Accessible.name: text.replace("&", "")
        background: Rectangle {
            implicitWidth: 40
            implicitHeight: 32
            color: title.menu !== null && title.menu.visible || title.down || title.hovered
                   ? Theme.withOpacity(Theme.accentSoft, 0.35) : "transparent"
        }
    }

    ThemedMenu {
        title: qsTr("&Velmora Local")
        Action {
            objectName: "aboutCommand"
            text: "About Velmora Local"
            onTriggered: menus.aboutRequested()
        }
        ThemedMenuSeparator {}
        Action {
            objectName: "checkForUpdatesCommand"
            text: "Check for Updates…"
            enabled: menus.appUpdater !== null && menus.appUpdater.canCheckForUpdates === true
            onTriggered: menus.appUpdater.checkForUpdates()
        }
        ThemedMenuSeparator {}
        Action {
            objectName: "closeWindowCommand"
            text: "Close Window"
            shortcut: "Ctrl+W"
            onTriggered: menus.closeWindowRequested()
        }
        Action {
            objectName: "quitCommand"
            text: qsTr("&Quit")
            shortcut: "Ctrl+Q"
            onTriggered: menus.quitRequested()
        }
    }
    ThemedMenu {
        title: qsTr("&Tolva")
        Action {
            objectName: "openTolvaPetCommand"
            text: "Open Tolva Pet"
            shortcut: "Ctrl+Shift+P"
            onTriggered: menus.openWindowRequested("tolvaPet")
        }
        Action {
            objectName: "hideTolvaPetCommand"
            text: "Hide Tolva Pet"
            onTriggered: menus.hideWindowRequested("tolvaPet")
        }
        Action {
            objectName: "openMainWindowCommand"
            text: "Open Velmora Local"
            onTriggered: menus.openWindowRequested("main")
        }
    }
}

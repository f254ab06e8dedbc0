import QtQuick
import QtQuick.Controls
import Velmora.Ui

// The application's one menu: a rounded white card outlined like the chat's cards, whose rows
// (ThemedMenuItem) keep a symbol column so their titles line up. The command menus, the model
// switcher, the role menus and every context menu are this menu.
Menu {
    id: menu
    topPadding: 6
    bottomPadding: 6
    delegate: ThemedMenuItem {}
    background: Rectangle {
        implicitWidth: 240
        radius: 14
        color: Theme.white
        border.color: Theme.stroke
    }
}

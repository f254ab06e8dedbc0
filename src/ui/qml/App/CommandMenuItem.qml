import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// An entry of the command menus with its keyboard shortcut written beside it, as a Linux
// desktop's menus show them.
MenuItem {
    id: item
    readonly property string shortcutText: action !== null && action.shortcut !== undefined
                                           ? String(action.shortcut) : ""

    Accessible.role: Accessible.MenuItem
    Accessible.name: text.replace("&", "")
    Accessible.description: shortcutText
    contentItem: RowLayout {
        spacing: 24
        opacity: item.enabled ? 1 : 0.45
        Text {
            text: item.text.replace("&", "")
            textFormat: Text.PlainText
            font: item.font
            color: Theme.ink
            Layout.fillWidth: true
        }
        Text {
            objectName: "shortcutText"
            visible: item.shortcutText.length > 0
            text: item.shortcutText
            textFormat: Text.PlainText
            font: item.font
            color: Theme.mutedInk
        }
    }
}

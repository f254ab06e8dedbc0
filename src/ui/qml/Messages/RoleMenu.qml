import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// A role capsule that opens the menu of relationship roles (long titles with their symbols,
// in review order); "wide" shows the long title with a chevron, else the short label.
PressButton {
    id: menuButton
    property string role: "unconfirmed"
    property bool wide: false
    property int size: 9
    signal chosen(string role)

    text: wide ? MessagesRules.roleTitle(role) : MessagesRules.roleShortLabel(role)
    focusPolicy: Qt.StrongFocus
    implicitWidth: label.implicitWidth + (wide ? 20 : 14)
    implicitHeight: label.implicitHeight + (wide ? 16 : 8)
    onClicked: menu.popup(menuButton, 0, menuButton.height)

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.86)
        border.width: menuButton.wide ? 1 : 0
        border.color: Theme.withOpacity(Theme.accent, 0.22)
    }
    contentItem: Item {
        RowLayout {
            id: label
            anchors.centerIn: parent
            spacing: menuButton.wide ? 6 : 4
            Symbol { visible: !menuButton.wide; name: MessagesRules.roleSymbol(menuButton.role); tint: Theme.accent; size: menuButton.size + 1 }
            Text {
                text: menuButton.text
                textFormat: Text.PlainText
                font: Theme.rounded(menuButton.size, Font.Black)
                color: Theme.accent
            }
            Symbol { visible: menuButton.wide; name: "chevron.up.chevron.down"; tint: Theme.accent; size: 8 }
        }
    }

    ThemedMenu {
        id: menu
        objectName: menuButton.objectName + ".menu"
        Repeater {
            model: MessagesRules.reviewChoices()
            delegate: ThemedMenuItem {
                required property string modelData
                objectName: menuButton.objectName + ".item." + modelData
                text: MessagesRules.roleTitle(modelData)
                symbol: MessagesRules.roleSymbol(modelData)
                symbolTint: Theme.accent
                onTriggered: menuButton.chosen(modelData)
            }
        }
    }
}

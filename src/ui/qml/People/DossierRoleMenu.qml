import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The hero's relationship role menu: the role badge opens the seven roles; choosing one stores
// it through the controller (or opens the Messages source for a person it cannot store).
PressButton {
    id: badge
    required property AppModel appModel
    property var person: ({})
    readonly property color roleColor: person.roleColor ?? Theme.mutedInk

    objectName: "roleMenuButton"
    text: person.roleBadgeText ?? ""
    focusPolicy: Qt.StrongFocus
    implicitWidth: row.implicitWidth + 22
    implicitHeight: row.implicitHeight + 16
    // Made when first opened: the dossier opens without its seven menu items.
    property Menu menu: null
    onClicked: {
        if (!menu) menu = menuComponent.createObject(badge) as Menu
        menu.open()
    }

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.82)
        border.width: 1
        border.color: Theme.withOpacity(badge.roleColor, 0.22)
    }
    contentItem: Item {
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 7
            Symbol { name: badge.person.roleSymbol ?? ""; tint: badge.roleColor; size: 12 }
            Text {
                objectName: "selectedPersonRole"
                text: badge.text
                textFormat: Text.PlainText
                font: Theme.rounded(10, Font.Bold)
                color: badge.roleColor
            }
            Symbol { name: "chevron.down"; tint: badge.roleColor; size: 8 }
        }
    }

    Component {
        id: menuComponent
        ThemedMenu {
            objectName: "roleMenu"
            y: badge.height
            Repeater {
                model: badge.appModel.people.roleChoices
                ThemedMenuItem {
                    id: choice
                    required property var modelData
                    objectName: "roleChoice." + choice.modelData.role
                    text: choice.modelData.title
                    symbol: choice.modelData.symbol
                    symbolTint: Theme.ink
                    onTriggered: badge.appModel.people.chooseRole(badge.person.id, choice.modelData.role)
                }
            }
        }
    }
}

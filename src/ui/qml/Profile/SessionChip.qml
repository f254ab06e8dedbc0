import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// A two-line chip of the sessions card: a lane, the fresh start or a stored session. A session's
// chip also offers Delete from its context menu (right click, the Menu key or Shift+F10).
PressButton {
    id: chip
    property string subtitle
    property bool active: false
    property bool deletable: false
    signal deleteRequested()

    focusPolicy: Qt.StrongFocus
    implicitWidth: 168
    implicitHeight: lines.implicitHeight + 24
    Accessible.description: subtitle
    reportsChoice: true
    choiceActive: active
    background: Rectangle {
        radius: 18
        color: Qt.rgba(1, 1, 1, chip.active ? 0.88 : 0.68)
        border.color: chip.active ? Theme.accent : "transparent"
        border.width: chip.active ? 1.5 : 1
    }
    contentItem: Item {
        implicitHeight: lines.implicitHeight
        ColumnLayout {
            id: lines
            x: 12
            y: 12
            width: chip.width - 24
            spacing: 4
            Text {
                text: chip.text
                textFormat: Text.PlainText
                font: Qt.font({ family: Theme.roundedFamily, pixelSize: 13, weight: Font.Bold })
                color: Theme.ink
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                text: chip.subtitle
                textFormat: Text.PlainText
                font: Theme.uiSmall
                color: Theme.mutedInk
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }

    Keys.onPressed: event => {
        if (chip.deletable && (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)))) {
            menu.popup(chip, 0, chip.height)
            event.accepted = true
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: chip.deletable
        acceptedButtons: Qt.RightButton
        onClicked: mouse => menu.popup()
    }
    ThemedMenu {
        id: menu
        objectName: chip.objectName + ".menu"
        ThemedMenuItem {
            id: deleteItem
            objectName: chip.objectName + ".delete"
            text: qsTr("Delete")
            textColor: Theme.destructive
            onTriggered: chip.deleteRequested()
        }
    }
}

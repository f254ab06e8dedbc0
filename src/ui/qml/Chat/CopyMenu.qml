import QtQuick
import QtQuick.Controls
import Velmora.Ui

// The context menu of a message text: its one item copies the message as stored. The menu is
// made on the first right click: a timeline opens with dozens of messages and few are copied.
MouseArea {
    id: area
    signal copy()
    acceptedButtons: Qt.RightButton
    onClicked: mouse => {
        menuLoader.active = true
        menuLoader.item.popup()
    }
    Loader {
        id: menuLoader
        active: false
        sourceComponent: ThemedMenu {
            ThemedMenuItem {
                objectName: "copyMessage"
                text: qsTr("Copy")
                onTriggered: area.copy()
            }
        }
    }
}

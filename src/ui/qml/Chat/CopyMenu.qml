import QtQuick
import QtQuick.Controls

// The context menu of a message text: its one item copies the message as stored.
MouseArea {
    id: area
    signal copy()
    acceptedButtons: Qt.RightButton
    onClicked: mouse => menu.popup()
    Menu {
        id: menu
        MenuItem {
            objectName: "copyMessage"
            text: qsTr("Copy")
            onTriggered: area.copy()
        }
    }
}

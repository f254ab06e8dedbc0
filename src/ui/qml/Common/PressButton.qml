import QtQuick
import QtQuick.Controls

// The base of the views' own buttons: a screen reader's press action and Return press it too
// (Qt Quick's buttons answer only Space, and their accessible press otherwise does nothing).
AbstractButton {
    id: button
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (button.enabled) button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
}

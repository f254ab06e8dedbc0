import QtQuick
import QtQuick.Controls

// The style's plain text button, pressable by a screen reader and by Return like PressButton,
// with the same focus ring.
Button {
    id: button
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (button.enabled) button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    FocusRing {
        frame: button.background ?? button
        shown: button.visualFocus
    }
}

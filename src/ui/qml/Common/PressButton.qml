import QtQuick
import QtQuick.Controls

// The base of the views' own buttons: a screen reader's press action and Return press it too
// (Qt Quick's buttons answer only Space, and their accessible press otherwise does nothing). It
// draws the accent focus ring while the keyboard has brought the focus to it.
AbstractButton {
    id: button
    // A dialog's default button shows the ring whenever it holds the focus, since Return presses it.
    property bool ringsWhileFocused: false
    // A button that makes a choice (a preset, a lens, the open thread) is heard as checked while
    // its choice is in force. A press makes the choice and never toggles it, so this is not the
    // button's own `checked`.
    property bool reportsChoice: false
    property bool choiceActive: false

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.activate()
    Keys.onReturnPressed: button.activate()
    Keys.onEnterPressed: button.activate()

    // What a press by the keyboard or a screen reader does; a busy button may refuse it.
    function activate() {
        if (enabled)
            clicked()
    }

    // Qt writes the button's own checked and checkable states over the accessible ones whenever
    // a screen reader starts listening; the choice is put back each time.
    function reportChoice() {
        if (!reportsChoice)
            return
        if (!Accessible.checkable)
            Accessible.checkable = true
        if (Accessible.checked !== choiceActive)
            Accessible.checked = choiceActive
    }
    onChoiceActiveChanged: reportChoice()
    onReportsChoiceChanged: reportChoice()
    Accessible.onCheckedChanged: reportChoice()
    Accessible.onCheckableChanged: reportChoice()
    Component.onCompleted: reportChoice()

    FocusRing {
        frame: button.background ?? button
        shown: button.visualFocus || (button.ringsWhileFocused && button.activeFocus)
    }
}

import QtQuick
import QtQuick.Controls
import Velmora.Ui

// One entry of the sign-in form in its light box: dark ink on white whatever the desktop's
// colour scheme. It shows `value` (the controller's text) and reports each edit through
// `edited`; when the controller keeps a different text (a code cut to digits), the entry
// shows what was kept.
TextField {
    id: entry
    property string value
    property real boxRadius: 18
    property real boxPadding: 15
    property string label
    signal edited(string text)

    function follow() {
        if (text !== value)
            text = value
    }
    onValueChanged: follow()
    Component.onCompleted: follow()
    onTextEdited: {
        edited(text)
        follow()
    }

    Accessible.role: Accessible.EditableText
    Accessible.name: label
    Accessible.description: placeholderText
    activeFocusOnTab: true
    inputMethodHints: Qt.ImhNoPredictiveText
    font: Theme.rounded(Theme.uiBody.pixelSize, Font.DemiBold)
    color: Theme.ink
    selectionColor: Theme.withOpacity(Theme.accent, 0.35)
    selectedTextColor: Theme.ink
    placeholderTextColor: Theme.withOpacity(Theme.mutedInk, 0.7)
    padding: boxPadding
    background: Rectangle {
        radius: entry.boxRadius
        color: Qt.rgba(1, 1, 1, 0.78)
        border.color: entry.activeFocus ? Theme.withOpacity(Theme.accent, 0.6) : Theme.stroke
        border.width: 1
    }
}

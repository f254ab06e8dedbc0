import QtQuick
import QtQuick.Controls
import Velmora.Ui

// The draft's text input: one to five growing lines, or a fixed editor for a People draft.
// Return sends, Shift- or Alt-Return adds a line, and Return while an input method is still
// composing commits the composition without sending.
Rectangle {
    id: frame
    property alias text: area.text
    property alias placeholderText: area.placeholderText
    property alias inputItem: area
    property bool peopleDraft: false
    signal edited(string text)
    signal sendRequested()

    readonly property real lineHeight: fontMetrics.lineSpacing
    implicitHeight: peopleDraft ? 112 + 16 : Math.max(40, Math.min(area.implicitHeight, lineHeight * 5 + 16) + 16)
    radius: 14
    color: "white"
    border.color: Theme.composerStroke

    FontMetrics { id: fontMetrics; font: Theme.uiBody }

    ScrollView {
        id: scroller
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        TextArea {
            id: area
            objectName: "composerInput"
            Accessible.name: frame.peopleDraft ? qsTr("Your private People draft") : placeholderText
            wrapMode: TextArea.Wrap
            font: Theme.uiBody
            color: Theme.ink
            placeholderTextColor: Theme.withOpacity(Theme.mutedInk, 0.8)
            selectionColor: Theme.withOpacity(Theme.accent, 0.3)
            selectedTextColor: Theme.ink
            padding: 0
            topPadding: 4
            bottomPadding: 4
            background: null
            ToolTip.visible: hovered && !frame.peopleDraft
            ToolTip.delay: 800
            ToolTip.text: qsTr("Return sends • Shift-Return adds a line")
            onTextChanged: frame.edited(text)
            Keys.onPressed: event => {
                if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                    return
                if (area.inputMethodComposing) {
                    Qt.inputMethod.commit()
                    event.accepted = true
                    return
                }
                if (event.modifiers & (Qt.ShiftModifier | Qt.AltModifier)) {
                    // The text input itself adds a line only for Shift.
                    area.remove(area.selectionStart, area.selectionEnd)
                    area.insert(area.cursorPosition, "\n")
                    event.accepted = true
                    return
                }
                event.accepted = true
                frame.sendRequested()
            }
        }
    }
}

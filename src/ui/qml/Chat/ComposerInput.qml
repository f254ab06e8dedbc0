import QtQuick
import QtQuick.Controls
import Velmora.Ui

// The draft's text input: one to five growing lines, or a fixed editor for a People draft.
// Return sends, Shift- or Alt-Return adds a line, Tab moves on to Send, and Return while an
// input method is still composing commits the composition without sending.
// While nothing can be sent what is typed stays as the draft, and a screen reader hears why
// Send waits. While a reply is written it is read-only rather than disabled: it still takes the
// focus a click gives it, so typed keys never reach the control that held it (a sidebar button),
// and it is heard read-only (this Qt reports no Quick item as disabled).
Rectangle {
    id: frame
    property alias text: area.text
    property alias placeholderText: area.placeholderText
    property alias inputItem: area
    property alias readOnly: area.readOnly
    // Why Send waits; empty while it can send.
    property string cannotSendReason
    property bool peopleDraft: false
    signal edited(string text)
    signal sendRequested()

    // The viewport is a whole number of lines with no padding inside the scrolled area, so a
    // long draft scrolled to its end never shows half a line at the top.
    readonly property real lineHeight: area.lineCount > 0 ? area.contentHeight / area.lineCount : fontMetrics.lineSpacing
    implicitHeight: peopleDraft ? 112 + 24 : Math.max(40, Math.min(area.contentHeight, lineHeight * 5) + 24)
    radius: 14
    color: "white"
    border.color: Theme.composerStroke

    FontMetrics { id: fontMetrics; font: Theme.uiBody }
    FocusRing { shown: area.activeFocus }

    ScrollView {
        id: scroller
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        TextArea {
            id: area
            objectName: "composerInput"
            Accessible.name: frame.peopleDraft ? qsTr("Your private People draft") : placeholderText
            Accessible.readOnly: readOnly
            wrapMode: TextArea.Wrap
            font: Theme.uiBody
            color: Theme.ink
            placeholderTextColor: Theme.withOpacity(Theme.mutedInk, 0.8)
            selectionColor: Theme.withOpacity(Theme.accent, 0.3)
            selectedTextColor: Theme.ink
            padding: 0
            background: null
            ToolTip.visible: hovered && !frame.peopleDraft && !readOnly && frame.cannotSendReason.length === 0
            ToolTip.delay: 800
            ToolTip.timeout: 4000
            ToolTip.text: qsTr("Return sends • Shift-Return adds a line")
            onTextChanged: frame.edited(text)
            // While nothing can be sent, a screen reader hears why.
            AccessibleDescription {
                item: area
                text: frame.cannotSendReason.length > 0 ? frame.cannotSendReason : area.placeholderText
            }
            Keys.onPressed: event => {
                // Tab moves on (to Send), as in any form; a draft has no use for tab characters.
                if (event.key === Qt.Key_Tab && !(event.modifiers & Qt.ControlModifier)) {
                    const next = area.nextItemInFocusChain(true)
                    if (next)
                        next.forceActiveFocus(Qt.TabFocusReason)
                    event.accepted = true
                    return
                }
                if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                    return
                if (area.inputMethodComposing) {
                    Qt.inputMethod.commit()
                    event.accepted = true
                    return
                }
                if (event.modifiers & (Qt.ShiftModifier | Qt.AltModifier)) {
                    // The text input itself adds a line only for Shift.
                    if (!area.readOnly) {
                        area.remove(area.selectionStart, area.selectionEnd)
                        area.insert(area.cursorPosition, "\n")
                    }
                    event.accepted = true
                    return
                }
                event.accepted = true
                frame.sendRequested()
            }
        }
    }
}

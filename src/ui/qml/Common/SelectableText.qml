import QtQuick
import Velmora.Ui

// A plain text the user can select and copy, wrapping to its width, read by screen readers.
TextEdit {
    textFormat: TextEdit.PlainText
    readOnly: true
    selectByMouse: true
    activeFocusOnPress: false
    wrapMode: TextEdit.Wrap
    color: Theme.mutedInk
    selectionColor: Theme.withOpacity(Theme.accent, 0.35)
    selectedTextColor: Theme.ink
    font: Theme.rounded(12, Font.Medium)
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}

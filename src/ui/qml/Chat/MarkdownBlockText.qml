import QtQuick
import Velmora.Ui

// Selectable rich text of one block, from Markdown made safe by MarkdownText: no HTML, no
// resources loaded, links open on a click and only for https.
TextEdit {
    id: edit
    property string markdown
    property bool inlineOnly: true
    property real lineSpacing: 0

    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    color: Theme.ink
    selectionColor: Theme.withOpacity(Theme.accent, 0.3)
    selectedTextColor: Theme.ink
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    MarkdownText {
        id: renderer
        document: edit.textDocument
        text: edit.markdown
        inlineOnly: edit.inlineOnly
        linkColor: Theme.accent
        lineSpacing: edit.lineSpacing
    }
    onLinkActivated: link => renderer.openLink(link)

    HoverHandler {
        cursorShape: edit.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}

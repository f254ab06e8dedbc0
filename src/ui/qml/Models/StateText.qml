import QtQuick
import Velmora.Ui

// A text that tells state: plain text, wrapping to its width, read by screen readers.
Text {
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: Theme.mutedInk
    font: Theme.rounded(12, Font.Medium)
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}

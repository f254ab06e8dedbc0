import QtQuick
import Velmora.Ui

// The small label above an entry of the sign-in form.
Text {
    textFormat: Text.PlainText
    font: Theme.uiSmall
    color: Theme.mutedInk
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}

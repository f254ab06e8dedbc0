import QtQuick
import Velmora.Ui

// A provider's 54-point icon: its symbol, or its monogram, on its rounded colour square.
Rectangle {
    id: icon
    required property var style

    function themed(name) {
        return name === "ink" ? Theme.ink : name === "white" ? Theme.white
             : name === "secondary" ? Theme.secondary : name === "accent" ? Theme.accent
             : name === "accentSoftTile" ? Theme.withOpacity(Theme.accentSoft, 0.7) : name
    }

    implicitWidth: 54
    implicitHeight: 54
    radius: 18
    color: themed(style.iconBackground)
    Accessible.ignored: true

    Symbol {
        anchors.centerIn: parent
        visible: icon.style.symbolName.length > 0
        name: icon.style.symbolName
        size: 22
        tint: icon.themed(icon.style.iconForeground)
    }
    Text {
        anchors.centerIn: parent
        visible: icon.style.symbolName.length === 0
        text: icon.style.monogram
        textFormat: Text.PlainText
        font: Theme.rounded(20, Font.Bold)
        color: icon.themed(icon.style.iconForeground)
    }
}

import QtQuick
import Velmora.Ui

// A model's letter on its coloured rounded square.
Rectangle {
    id: icon
    property string modelId
    property real size: 42
    readonly property var style: ModelsPageRules.visualStyle(modelId)

    function colour(name) {
        if (name === "accent")
            return Theme.accent
        if (name === "accentSoft")
            return Theme.withOpacity(Theme.accentSoft, 0.7)
        return name
    }

    // Implicit, so that a layout gives it its size.
    implicitWidth: size
    implicitHeight: size
    radius: 0.34 * size
    color: colour(style.background)
    Accessible.ignored: true

    Text {
        anchors.centerIn: parent
        text: icon.style.symbol
        font.family: Theme.roundedFamily
        font.pixelSize: Math.max(0.28 * icon.size, 12)
        font.weight: Font.Black
        font.letterSpacing: icon.size > 42 ? 0.4 : 0.2
        color: icon.colour(icon.style.foreground)
    }
}

import QtQuick
import Velmora.Ui

// The Wallet page's backdrop: the theme's top colour, a pink glow from the top-right corner
// and a lavender one from the bottom-left.
Rectangle {
    id: backdrop
    color: Theme.backgroundTop
    clip: true

    // A radial glow from one corner, painted only over the square it reaches: beyond its end
    // radius it is clear. Painted once: what moves on the page repaints over it.
    component CornerGlow: RadialGlow {
        property bool fromRight
        property bool fromBottom
        width: fadeRadius
        height: fadeRadius
        x: fromRight ? backdrop.width - width : 0
        y: fromBottom ? backdrop.height - height : 0
        centreX: fromRight ? width : 0
        centreY: fromBottom ? height : 0
    }

    CornerGlow {
        color: Theme.withOpacity(Theme.accentSoft, 0.2)
        solidRadius: 20
        fadeRadius: 520
        fromRight: true
    }
    CornerGlow {
        color: Qt.rgba(0.77, 0.72, 1.0, 0.16)
        solidRadius: 10
        fadeRadius: 460
        fromBottom: true
    }
}

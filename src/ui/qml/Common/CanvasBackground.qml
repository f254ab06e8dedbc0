import QtQuick
import Velmora.Ui

// The signed-in shell's backdrop: a soft diagonal wash, two glows and the care strip on top.
Item {
    id: canvas
    clip: true

    Rectangle {
        // A diagonal gradient: a rotated, oversized vertical one.
        anchors.centerIn: parent
        width: Math.hypot(parent.width, parent.height)
        height: width
        rotation: -45
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.backgroundTop }
            GradientStop { position: 0.5; color: Theme.backgroundMiddle }
            GradientStop { position: 1.0; color: Theme.backgroundBottom }
        }
    }
    Glow {
        color: Theme.withOpacity(Theme.accentSoft, 0.2)
        diameter: 520
        blur: 26
        x: canvas.width / 2 + 420 - width / 2
        y: canvas.height / 2 - 310 - height / 2
    }
    Glow {
        color: Theme.withOpacity(Theme.mint, 0.1)
        diameter: 440
        blur: 32
        x: canvas.width / 2 - 450 - width / 2
        y: canvas.height / 2 + 330 - height / 2
    }
    CareSpectrumBar {
        anchors.top: parent.top
        width: parent.width
        height: 2
    }
}

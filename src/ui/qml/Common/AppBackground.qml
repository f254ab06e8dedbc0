import QtQuick
import Velmora.Ui

// The plain backdrop behind every screen of a main window.
Rectangle {
    id: background
    color: Theme.backgroundTop
    clip: true

    Glow {
        color: Theme.withOpacity(Theme.accentSoft, 0.16)
        diameter: 280
        blur: 36
        x: background.width / 2 - 140 - width / 2
        y: background.height / 2 - 310 - height / 2
    }
    Glow {
        color: Qt.rgba(1, 1, 1, 0.62)
        diameter: 320
        blur: 42
        x: background.width / 2 + 160 - width / 2
        y: background.height / 2 - 230 - height / 2
    }
    Glow {
        color: Theme.withOpacity(Theme.accent, 0.08)
        diameter: 240
        blur: 48
        x: background.width / 2 + 150 - width / 2
        y: background.height / 2 + 360 - height / 2
    }
}

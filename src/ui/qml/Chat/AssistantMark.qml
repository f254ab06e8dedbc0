import QtQuick
import Velmora.Ui

// The assistant's mark beside each reply.
Item {
    implicitWidth: 29
    implicitHeight: 29
    Accessible.ignored: true
    SoftShadow {
        anchors.fill: disc
        radius: 14.5
        color: Theme.withOpacity(Theme.accent, 0.2)
        blur: 9
        offsetY: 5
    }
    DiagonalGradient {
        id: disc
        anchors.fill: parent
        radius: 14.5
        startColor: Theme.accent
        endColor: Qt.rgba(0.73, 0.36, 0.94, 1)
        Symbol {
            anchors.centerIn: parent
            name: "sparkles"
            tint: "white"
            size: 12
        }
    }
}

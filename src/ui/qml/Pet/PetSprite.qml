import QtQuick
import Velmora.Ui

// The animated pet: one sheet cell at a time, swelling and glowing with the presence level.
Item {
    id: sprite
    property bool isThinking: false
    property real presenceLevel: 0
    property bool reduceMotion: DesktopPreferences.reduceMotion
    readonly property alias animator: animator

    objectName: "tolvaPetSprite"
    Accessible.name: qsTr("Tolva pet")
    Accessible.role: Accessible.Graphic

    OnScreen {
        id: onScreen
        item: sprite
    }
    // Ticks only while the pet can be seen; with motion reduced a tick changes nothing.
    PetSpriteAnimator {
        id: animator
        thinking: sprite.isThinking
        reduceMotion: sprite.reduceMotion
        running: onScreen.shown && !sprite.reduceMotion
        // The frame comes more saturated and brighter with presence (drawn by the frames' provider).
        presenceLevel: sprite.shownPresence
    }

    property real shownPresence: presenceLevel
    Behavior on shownPresence {
        enabled: !sprite.reduceMotion
        SpringAnimation { spring: 4.2; damping: 0.38; epsilon: 0.002 }
    }

    // The glow: the accent shade under the pet, brighter with presence.
    Glow {
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.55
        diameter: Math.min(sprite.width, sprite.height) * 0.55
        blur: 18 + 8 * sprite.shownPresence
        color: Theme.withOpacity(Theme.accent, 0.22 + 0.22 * sprite.shownPresence)
    }
    Image {
        id: frame
        anchors.fill: parent
        source: animator.frameSource
        sourceSize.width: 192
        sourceSize.height: 208
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        scale: 1 + 0.035 * sprite.shownPresence
        cache: true
    }
}

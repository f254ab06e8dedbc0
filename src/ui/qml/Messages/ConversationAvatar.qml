import QtQuick
import Velmora.Ui

// A conversation's round picture: its contact's picture, else the initials of its title on
// the accent gradient. Hidden from assistive technology (the row names the conversation).
Item {
    id: avatar
    property string picture
    property string name
    property real size: 44
    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    SoftShadow {
        anchors.fill: parent
        radius: avatar.size / 2
        color: Theme.withOpacity(Theme.accent, 0.15)
        blur: 7
        offsetY: 3
    }
    DiagonalGradient {
        anchors.fill: parent
        radius: avatar.size / 2
        startColor: Theme.accent
        endColor: Qt.rgba(0.69, 0.32, 0.87, 0.72)
    }
    CircularPortraitItem {
        id: portrait
        anchors.fill: parent
        source: avatar.picture
        visible: isReady
    }
    Text {
        objectName: "avatarInitials"
        anchors.centerIn: parent
        visible: !portrait.isReady
        text: MessagesRules.initials(avatar.name)
        textFormat: Text.PlainText
        font: Theme.rounded(Math.round(avatar.size * 0.3), Font.Bold)
        color: Theme.white
    }
    Rectangle {
        anchors.fill: parent
        radius: avatar.size / 2
        color: "transparent"
        border.width: 2
        border.color: Qt.rgba(1, 1, 1, 0.88)
    }
}

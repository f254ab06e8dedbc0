import QtQuick
import Velmora.Ui

// A person's circular avatar: the chosen portrait, or the initials on the person's colour.
Item {
    id: avatar
    property var person: ({})
    property real size: 38
    readonly property color tone: person.color ?? Theme.accent

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: !portrait.isReady
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0.0; color: avatar.tone }
            GradientStop { position: 1.0; color: Theme.withOpacity(avatar.tone, 0.58) }
        }
        antialiasing: true
        rotation: -45  // top-leading to bottom-trailing
        Text {
            objectName: "personInitials"
            anchors.centerIn: parent
            rotation: 45
            text: avatar.person.initials ?? "?"
            textFormat: Text.PlainText
            font: Theme.rounded(avatar.size * 0.3, Font.Black)
            color: Theme.white
        }
    }
    CircularPortraitItem {
        id: portrait
        objectName: "personPortrait"
        anchors.fill: parent
        source: avatar.person.portrait ?? ""
    }
}

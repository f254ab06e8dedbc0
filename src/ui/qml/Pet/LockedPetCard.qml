import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// What the pet window shows while the app lock is closed.
Rectangle {
    objectName: "lockedPetCard"
    implicitWidth: Theme.petWindowWidth
    implicitHeight: Theme.petWindowHeight
    color: Theme.backgroundTop

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 12
        Symbol {
            name: "lock.fill"
            tint: Theme.accent
            size: 30
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("Tolva is locked")
            textFormat: Text.PlainText
            font: Theme.rounded(16, Font.Bold)
            color: Theme.ink
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("Open Velmora Local to unlock private context.")
            textFormat: Text.PlainText
            font: Theme.rounded(12, Font.Medium)
            color: Theme.mutedInk
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}

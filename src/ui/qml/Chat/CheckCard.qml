import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Before the active model has answered once: a tiny on-device check of a reply.
Rectangle {
    id: card
    required property AppModel appModel
    readonly property bool checking: appModel.isBenchmarkingLocalModel

    objectName: "checkCard"
    implicitHeight: row.implicitHeight + 28
    radius: 14
    color: Theme.withOpacity(Theme.accentSoft, 0.25)

    RowLayout {
        id: row
        x: 14
        y: 14
        // Laid out only while shown: hidden in a hidden composer, its width and wrapped text never settle.
        width: card.visible ? Math.max(0, card.width - 28) : implicitWidth
        spacing: 12
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "checkTitle"
                text: card.checking ? qsTr("Checking private chat…") : qsTr("Let’s make sure Tolva can answer")
                textFormat: Text.PlainText
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 13, weight: Font.DemiBold })
                color: Theme.ink
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: qsTr("A tiny test on this device. No imports or personal context needed.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 11 })
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
        }
        RowLayout {
            visible: card.checking
            BusyIndicator { running: card.checking; Layout.preferredWidth: 18; Layout.preferredHeight: 18 }
            TextButton {
                objectName: "stopCheck"
                text: qsTr("Stop")
                onClicked: card.appModel.chat.stop()
            }
        }
        CapsuleButton {
            objectName: "checkPrivateChat"
            visible: !card.checking
            text: qsTr("Check private chat")
            labelFont: Theme.rounded(12, Font.Bold)
            textColor: "white"
            fillColor: Theme.accent
            strokeColor: "transparent"
            cornerRadius: 8
            horizontalPadding: 12
            onClicked: card.appModel.models.benchmark()
        }
    }
}

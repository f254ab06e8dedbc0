import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Tells that the draft came from People and stays in Private Tolva.
Rectangle {
    id: banner
    required property AppModel appModel
    required property ChatScreenState chat
    readonly property bool sending: appModel.isSendingMessage

    objectName: "peopleDraftBanner"
    implicitHeight: row.implicitHeight + 24
    radius: 14
    color: Theme.withOpacity(Theme.accentSoft, 0.3)

    RowLayout {
        id: row
        x: 12
        y: 12
        width: banner.width - 24
        spacing: 10
        Symbol { name: "lock.fill"; tint: Theme.accent; size: 14 }
        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "peopleDraftTitle"
                text: qsTr("A thought about %1").arg(banner.appModel.peopleConversationName)
                textFormat: Text.PlainText
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 12, weight: Font.DemiBold })
                color: Theme.ink
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: qsTr("From People · stays in Private Tolva · yours to edit")
                textFormat: Text.PlainText
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 10 })
                color: Theme.mutedInk
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        TextButton {
            objectName: "returnToPrivateChat"
            visible: !ViewRules.isLane(banner.appModel.selectedConversationSource, "privateTolva")
            enabled: !banner.sending
            text: qsTr("Return to private chat")
            onClicked: banner.appModel.chat.startPrivateThread()
        }
        PressButton {
            objectName: "clearPeopleDraft"
            Accessible.name: qsTr("Clear the People draft")
            enabled: !banner.sending
            implicitWidth: 18
            implicitHeight: 18
            onClicked: {
                banner.appModel.draft = ""
                banner.appModel.chat.reconcileLocalPlaygroundStarterDraft()
            }
            contentItem: Symbol { name: "xmark.circle.fill"; tint: Theme.mutedInk; size: 16 }
        }
    }
}

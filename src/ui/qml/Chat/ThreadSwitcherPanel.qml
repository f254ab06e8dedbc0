import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Which lane answers: the synced server thread (signed in only) or the private thread.
SurfaceCard {
    id: panel
    required property AppModel appModel
    required property ChatScreenState chat
    readonly property bool signedIn: appModel.phase === AppModel.Phase.signedIn
    readonly property bool hasSoloThread: appModel.chat.hasSoloThread
    readonly property bool velmoraLane: ViewRules.isLane(appModel.selectedConversationSource, "velmora")

    objectName: "threadSwitcher"
    fillOpacity: 0.68
    horizontalPadding: 10
    verticalPadding: 10
    spacing: 8

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: qsTr("Tolva thread")
        textFormat: Text.PlainText
        font: Theme.rounded(11, Font.Bold)
        color: Theme.mutedInk
    }
    FlowLayout {
        horizontalSpacing: 8
        verticalSpacing: 8
        Layout.fillWidth: true
        ThreadLaneButton {
            objectName: "lane.velmora"
            visible: panel.signedIn
            enabled: !panel.appModel.isSendingMessage
            title: "Tolva"
            subtitle: panel.hasSoloThread ? qsTr("Synced Velmora solo thread") : qsTr("Needs a Velmora solo thread")
            symbol: "heart.text.square.fill"
            active: panel.velmoraLane && panel.appModel.selectedVelmoraReplyPath === AppModel.VelmoraReplyPath.velmoraTolva
            available: panel.hasSoloThread
            onClicked: {
                panel.chat.clearComposerFocus()
                panel.appModel.chat.selectVelmoraTolvaThread()
            }
        }
        ThreadLaneButton {
            objectName: "lane.private"
            enabled: !panel.appModel.isSendingMessage
            title: "Private Tolva"
            subtitle: panel.appModel.chat.localTolvaAvailabilityLabel
            symbol: "lock.fill"
            active: ViewRules.isLane(panel.appModel.selectedConversationSource, "privateTolva")
            available: panel.chat.modelReady
            onClicked: {
                panel.chat.clearComposerFocus()
                panel.chat.openPrivateThread()
            }
        }
    }
}

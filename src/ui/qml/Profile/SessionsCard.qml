import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Quick switching between the synced account thread, the private lane and the newest private
// sessions kept on this computer.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var lanes: ReplyControlsRules.laneChips(
        appModel.selectedConversationSource,
        appModel.selectedVelmoraReplyPath === AppModel.VelmoraReplyPath.velmoraTolva,
        appModel.chat.hasSoloThread, appModel.chat.localTolvaAvailabilityLabel)
    readonly property var sessionChips: ReplyControlsRules.sessionChips(appModel.localSessions,
                                                                        appModel.activeLocalSessionID,
                                                                        appModel.selectedConversationSource)

    objectName: "sessionsCard"
    implicitHeight: column.implicitHeight + padding * 2

    function openLane(id) {
        if (id === "velmora") {
            appModel.chat.selectVelmoraTolvaThread()
        } else {
            // The lane first, then a fresh connection to the inference service.
            appModel.chat.openLocalThread("PRIVATE_TOLVA")
            appModel.chat.abandonInferenceConnection()
        }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        ColumnLayout {
            spacing: 10
            Layout.fillWidth: true
            StateText {
                objectName: "sessions.title"
                text: "Chat threads"
                font: Theme.sectionTitle
                color: Theme.ink
                Layout.fillWidth: true
            }
            FlowLayout {
                horizontalSpacing: 8
                verticalSpacing: 8
                Layout.fillWidth: true
                Repeater {
                    model: card.lanes
                    SessionChip {
                        required property var modelData
                        objectName: "sessions.lane." + modelData.id
                        text: modelData.title
                        subtitle: modelData.subtitle
                        active: modelData.active
                        onClicked: card.openLane(modelData.id)
                    }
                }
            }
        }
        StateText {
            text: "Tolva uses your synced Velmora thread. Private Tolva uses your richest on-device context and never sends chat turns upstream."
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        FlowLayout {
            objectName: "sessions.list"
            visible: card.sessionChips.length > 0
            horizontalSpacing: 10
            verticalSpacing: 10
            Layout.fillWidth: true
            Repeater {
                model: card.sessionChips
                SessionChip {
                    required property var modelData
                    objectName: modelData.fresh ? "sessions.fresh" : "sessions.session." + modelData.sessionID
                    text: modelData.title
                    subtitle: modelData.subtitle
                    active: modelData.active
                    deletable: !modelData.fresh
                    onClicked: {
                        if (modelData.fresh) card.appModel.chat.startPrivateThread()
                        else card.appModel.chat.selectLocalSession(modelData.sessionID)
                    }
                    onDeleteRequested: card.appModel.chat.deleteLocalSession(modelData.sessionID)
                }
            }
        }
        StateText {
            objectName: "sessions.empty"
            visible: card.sessionChips.length === 0
            text: ReplyControlsRules.emptyText((card.appModel.localModelStatus.kind ?? "") === "ready")
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
    }
}

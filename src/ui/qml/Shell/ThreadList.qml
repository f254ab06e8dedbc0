import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The chat tab's threads: the lanes, then up to seven saved private conversations.
ColumnLayout {
    id: list
    required property AppModel appModel
    readonly property bool signedIn: appModel.phase === AppModel.Phase.signedIn
    readonly property bool sending: appModel.isSendingMessage === true
    readonly property var sessions: appModel.localSessions ?? []

    objectName: "threadSidebarSection"
    spacing: 9

    // Where each row ends, top to bottom, in the list's own coordinates: the sidebar shows only
    // whole rows.
    function rowEnds() {
        const ends = []
        const rows = [heading, velmoraLane, privateLane, savedThreadsNote]
        for (let i = 0; i < savedThreads.children.length; ++i)
            rows.push(savedThreads.children[i])
        for (let j = 0; j < rows.length; ++j) {
            const row = rows[j]
            if (row.visible && row.height > 0)
                ends.push(row.mapToItem(list, 0, row.height).y)
        }
        return ends
    }

    RowLayout {
        id: heading
        Layout.fillWidth: true
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: "Threads"
            textFormat: Text.PlainText
            font.family: Theme.roundedFamily
            font.pixelSize: 12
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            color: Theme.mutedInk
            Layout.fillWidth: true
        }
        PressButton {
            id: newChat
            objectName: "local.thread.new"
            Accessible.name: "New private chat"
            ToolTip.text: "New private chat. Existing threads stay saved."
            ToolTip.visible: hovered
            enabled: !list.sending && list.appModel.isBenchmarkingLocalModel !== true
            opacity: enabled ? 1 : 0.5
            implicitWidth: 24
            implicitHeight: 24
            onClicked: list.appModel.chat.startFresh()
            background: Rectangle {
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.76)
                border.color: Theme.stroke
            }
            contentItem: Item {
                Symbol {
                    anchors.centerIn: parent
                    name: "square.and.pencil"
                    tint: Theme.accent
                    size: 11
                }
            }
        }
    }

    ColumnLayout {
        spacing: 7
        Layout.fillWidth: true
        LaneRow {
            id: velmoraLane
            objectName: "local.thread.velmora"
            visible: list.signedIn
            enabled: !list.sending
            title: "Tolva"
            subtitle: list.appModel.chat.hasSoloThread ? "Synced Velmora solo thread" : "Needs a Velmora solo thread"
            symbol: "heart.text.square.fill"
            active: ViewRules.isLane(list.appModel.selectedConversationSource, "velmora") && list.appModel.selectedVelmoraReplyPath === AppModel.VelmoraReplyPath.velmoraTolva
            onClicked: list.appModel.chat.selectVelmoraTolvaThread()
            Layout.fillWidth: true
        }
        LaneRow {
            id: privateLane
            objectName: "local.thread.private"
            enabled: !list.sending
            title: "Private Tolva"
            subtitle: list.appModel.chat.localTolvaAvailabilityLabel
            symbol: "lock.fill"
            active: ViewRules.isLane(list.appModel.selectedConversationSource, "privateTolva")
            onClicked: {
                list.appModel.chat.openLocalThread("PRIVATE_TOLVA")
                list.appModel.chat.abandonInferenceConnection()
            }
            Layout.fillWidth: true
        }
    }

    Rectangle {
        id: savedThreadsNote
        objectName: "savedThreadsNote"
        visible: list.sessions.length === 0
        Layout.fillWidth: true
        implicitHeight: note.implicitHeight + 20
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.52)
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            id: note
            x: 10
            y: 10
            width: parent.width - 20
            text: "Saved Private Tolva conversations will appear here after the first reply."
            textFormat: Text.PlainText
            font: Theme.rounded(11, Font.Medium)
            color: Theme.mutedInk
            wrapMode: Text.Wrap
        }
    }

    ColumnLayout {
        id: savedThreads
        objectName: "savedThreads"
        visible: list.sessions.length > 0
        spacing: 7
        Layout.fillWidth: true
        // Keyed rows: a save moves or changes its own row, and the other rows stay as they are.
        Repeater {
            model: KeyedRows { rows: ViewRules.firstItems(list.sessions, 7) }
            SessionRow {
                required property var row
                session: row
                active: (list.appModel.activeLocalSessionID ?? "") !== "" && list.appModel.activeLocalSessionID === row.id
                onClicked: list.appModel.chat.selectLocalSession(row.id)
                Layout.fillWidth: true
            }
        }
    }
}

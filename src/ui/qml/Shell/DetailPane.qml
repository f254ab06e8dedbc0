import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The page of the selected tab; People, Wallet and the story need a signed-in account.
Item {
    id: pane
    required property AppModel appModel
    property AppLock appLock: null
    property bool showsChatContext: false
    signal toggleContextRail()

    // The tabs in the controller's order: chat, connections, wallet, models, profile.
    readonly property var tabNames: ["chat", "connections", "wallet", "models", "profile"]
    readonly property string tab: tabNames[appModel.selectedTab] ?? "chat"
    readonly property bool signedIn: appModel.phase === AppModel.Phase.signedIn
    readonly property string page: tab === "chat" || tab === "models" || signedIn ? tab : "connect"

    objectName: "detailPane"

    RowLayout {
        anchors.fill: parent
        spacing: 0
        visible: pane.page === "chat"

        ChatView {
            appModel: pane.appModel
            showsContextRail: pane.showsChatContext
            onToggleContextRail: pane.toggleContextRail()
            Layout.fillWidth: true
            Layout.fillHeight: true
            // 620 with the rail closed, 520 open, moving with the rail.
            Layout.minimumWidth: 620 - 100 * railColumn.openness
        }
        Rectangle {
            visible: railColumn.visible
            opacity: railColumn.opacity
            Layout.fillHeight: true
            implicitWidth: 1
            color: Theme.stroke
        }
        // The rail moves in from the trailing edge and fades in (and back out) over 0.18 s,
        // ease-in-out; its column keeps the rail's full width while it is only partly in.
        Item {
            id: railColumn
            objectName: "contextRailColumn"
            property real openness: pane.showsChatContext ? 1 : 0
            readonly property bool motionRunning: railMotion.running
            visible: openness > 0
            opacity: openness
            clip: openness < 1
            Layout.preferredWidth: Math.round(Theme.railWidth * openness)
            Layout.minimumWidth: Layout.preferredWidth
            Layout.maximumWidth: Layout.preferredWidth
            Layout.fillHeight: true

            Behavior on openness {
                enabled: railColumn.Window.window !== null && railColumn.Window.window.visible
                NumberAnimation {
                    id: railMotion
                    objectName: "contextRailMotion"
                    duration: Theme.panelAnimationMs
                    easing.type: Easing.InOutQuad
                }
            }

            Rectangle {
                objectName: "contextRailFrame"
                width: Theme.railWidth
                height: parent.height
                color: Qt.rgba(1, 1, 1, 0.30)
                ContextRail {
                    anchors.fill: parent
                    appModel: pane.appModel
                }
            }
        }
    }

    // Made anew after each visit, so the page opens with its groups closed.
    PreparedPage {
        objectName: "modelsPageLoader"
        anchors.fill: parent
        shown: pane.page === "models"
        fresh: true
        sourceComponent: ModelsView {
            appModel: pane.appModel
            appLock: pane.appLock
        }
    }

    // Made afresh each time the tab is shown, so the page's own state starts from its defaults.
    Loader {
        anchors.fill: parent
        active: pane.page === "wallet"
        sourceComponent: WalletView {
            appModel: pane.appModel
        }
    }

    // Kept once made: coming back to People shows the screen as it was left. It projects its
    // people only while it is shown.
    PreparedPage {
        objectName: "peopleScreenLoader"
        anchors.fill: parent
        shown: pane.page === "connections"
        wanted: pane.signedIn
        sourceComponent: ConnectionsView { appModel: pane.appModel }
    }

    ConnectVelmoraView {
        anchors.fill: parent
        visible: pane.page === "connect"
        appModel: pane.appModel
    }

    // Made each time the tab is chosen: the page opens with its data tools closed.
    Loader {
        anchors.fill: parent
        active: pane.page === "profile"
        sourceComponent: ProfilePage {
            appModel: pane.appModel
            appLock: pane.appLock
        }
    }

    PlaceholderPage {
        anchors.fill: parent
        visible: pane.page !== "chat" && pane.page !== "models" && pane.page !== "connections"
                 && pane.page !== "connect" && pane.page !== "profile" && pane.page !== "wallet"
        pageId: pane.page
        title: ({
            connections: qsTr("People"),
            wallet: qsTr("Wallet"),
            models: qsTr("Models")
        })[pane.page] ?? ""
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The profile tab of a signed-in account: the header, the cards of the portrait, the folded
// data tools layer (imports, the vault and privacy controls) and sign-out. Cards built
// elsewhere go into the named slots below; an empty slot takes no room.
Item {
    id: page
    required property AppModel appModel
    // The app lock card's lock; without one the card is left out.
    property AppLock appLock: null

    property bool showsDataTools: false
    property bool showsLocalChatGPTFinder: false
    property bool showsLocalDiscordFinder: false

    objectName: "profilePage"
    // A page made anew opens with its search empty and every source shown. Reached through the
    // people screen's way to the sources, it opens the sources layer and brings it into view.
    // The refresh of the connected sources started here ends with the page.
    Component.onCompleted: {
        appModel.vault.resetBrowser()
        appModel.lifeContext.refreshConnectedSources()
        if (appModel.profileOpensSources) {
            appModel.profileOpensSources = false
            showsDataTools = true
            keepsDataToolsInView = true
            dataToolsSettling.start()
            Qt.callLater(revealDataTools)
        }
    }
    Component.onDestruction: if (appModel) appModel.lifeContext.cancelConnectedSourcesRefresh()
    // The cards above the layer settle over the first frames (pictures, lists read on workers):
    // the layer is kept in view while they do, until the user scrolls.
    property bool keepsDataToolsInView: false
    function revealDataTools() {
        if (keepsDataToolsInView)
            ViewRules.bringIntoView(dataTools)
    }
    Timer {
        id: dataToolsSettling
        interval: 1500
        onTriggered: page.keepsDataToolsInView = false
    }
    Connections {
        target: scroll.contentItem as Flickable
        function onMovementStarted() { page.keepsDataToolsInView = false }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical.policy: ScrollBar.AlwaysOff

        ColumnLayout {
            id: column
            visible: !!page.appModel.personalization
            x: Math.max(20, (scroll.availableWidth - width) / 2)
            width: Math.min(1180, scroll.availableWidth) - 40
            spacing: 20

            Item { implicitHeight: 12 - column.spacing }
            ProfileHeader {
                appModel: page.appModel
                Layout.fillWidth: true
            }
            SelfMapCard { appModel: page.appModel; Layout.fillWidth: true }
            TolvaReadCard {
                appModel: page.appModel
                Layout.fillWidth: true
            }
            // Takes no room while there is nothing to review.
            BeliefReviewCard {
                appModel: page.appModel
                visible: page.appModel.worldModel.showsBeliefReview
                Layout.fillWidth: true
            }
            MemoryAnchorsCard { appModel: page.appModel; Layout.fillWidth: true }
            ConnectedSourcesCard {
                appModel: page.appModel
                Layout.fillWidth: true
            }

            // The data tools layer: closed every time the page is made.
            Rectangle {
                id: dataTools
                objectName: "profile.dataTools"
                onYChanged: if (page.keepsDataToolsInView) Qt.callLater(page.revealDataTools)
                radius: 24
                color: Qt.rgba(1, 1, 1, 0.82)
                border.color: Theme.stroke
                border.width: 1
                implicitHeight: tools.implicitHeight + 36
                Layout.fillWidth: true
                SoftShadow {
                    anchors.fill: parent
                    radius: parent.radius
                    color: Theme.shadow
                    blur: 14
                    offsetY: 8
                    z: -1
                }
                ColumnLayout {
                    id: tools
                    x: 18
                    y: 18
                    width: parent.width - 36
                    spacing: 0
                    PressButton {
                        id: toolsToggle
                        objectName: "profile.dataTools.toggle"
                        text: qsTr("Sources, imports & privacy controls")
                        focusPolicy: Qt.StrongFocus
                        Layout.fillWidth: true
                        implicitHeight: toolsLabel.implicitHeight
                        onClicked: page.showsDataTools = !page.showsDataTools
                        contentItem: RowLayout {
                            id: toolsLabel
                            spacing: 12
                            Rectangle {
                                implicitWidth: 38
                                implicitHeight: 38
                                Layout.preferredWidth: 38
                                radius: 19
                                color: Theme.withOpacity(Theme.accentSoft, 0.42)
                                Symbol { anchors.centerIn: parent; name: "slider.horizontal.3"; tint: Theme.accent; size: 16 }
                            }
                            ColumnLayout {
                                spacing: 3
                                Layout.fillWidth: true
                                Text {
                                    text: toolsToggle.text
                                    textFormat: Text.PlainText
                                    font.family: Theme.roundedFamily
                                    font.pixelSize: 16
                                    font.weight: Font.Bold
                                    color: Theme.ink
                                }
                                Text {
                                    objectName: "profile.dataTools.subtitle"
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                    text: ProfileRules.dataToolsSubtitle(page.showsDataTools)
                                    textFormat: Text.PlainText
                                    font: Theme.rounded(10, Font.DemiBold)
                                    color: Theme.mutedInk
                                }
                            }
                            Symbol { name: page.showsDataTools ? "chevron.down" : "chevron.right"; tint: Theme.accent; size: 12 }
                        }
                    }
                    // Made when first opened, so the page's first frame does not pay for the vault.
                    Loader {
                        objectName: "profile.dataTools.content"
                        active: page.showsDataTools
                        visible: active
                        Layout.fillWidth: true
                        Layout.topMargin: 14
                        sourceComponent: ColumnLayout {
                            spacing: 16
                            Text {
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                text: qsTr("These controls are here when you need them, without crowding the portrait above.")
                                textFormat: Text.PlainText
                                font: Theme.uiSmall
                                color: Theme.mutedInk
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            Loader {
                                objectName: "profile.appLockSlot"
                                active: page.appLock !== null
                                visible: active
                                sourceComponent: AppLockCard { appLock: page.appLock }
                                Layout.fillWidth: true
                            }
                            LifeContextCard {
                                appModel: page.appModel
                                Layout.fillWidth: true
                            }
                            StandoutTraitsCard { appModel: page.appModel; Layout.fillWidth: true }
                            ProfilePulseCard { appModel: page.appModel; Layout.fillWidth: true }
                            ProfileFactsCard { appModel: page.appModel; Layout.fillWidth: true }
                            ImportCard {
                                appModel: page.appModel
                                onFindRequested: page.showsLocalChatGPTFinder = true
                                Layout.fillWidth: true
                            }
                            ImportCard {
                                appModel: page.appModel
                                discord: true
                                onFindRequested: page.showsLocalDiscordFinder = true
                                Layout.fillWidth: true
                            }
                            SessionsCard {
                                appModel: page.appModel
                                Layout.fillWidth: true
                            }
                            VaultCard {
                                appModel: page.appModel
                                Layout.fillWidth: true
                            }
                            RetrievalCard {
                                appModel: page.appModel
                                Layout.fillWidth: true
                            }
                            LocalReplyControlsCard {
                                appModel: page.appModel
                                Layout.fillWidth: true
                            }
                            RoomSystemCard {
                                appModel: page.appModel
                                Layout.fillWidth: true
                            }
                            ResidentCard {
                                Layout.fillWidth: true
                            }
                            ModeLayerCard {
                                appModel: page.appModel
                                Layout.fillWidth: true
                            }
                            MemoryPolicyCard {
                                appModel: page.appModel
                                Layout.fillWidth: true
                            }
                            LifeThreadsCard {
                                appModel: page.appModel
                                Layout.fillWidth: true
                            }
                            LinkedChatGPTCard { appModel: page.appModel; Layout.fillWidth: true }
                            RecapsCard { appModel: page.appModel; Layout.fillWidth: true }
                        }
                    }
                }
            }

            // Quiet beside the page's own actions: an outlined capsule, not the brand fill.
            PressButton {
                id: signOut
                objectName: "profile.signOut"
                text: qsTr("Sign out")
                focusPolicy: Qt.StrongFocus
                Layout.fillWidth: true
                implicitHeight: signOutLabel.implicitHeight + 32
                onClicked: page.appModel.account.signOut()
                background: Rectangle {
                    radius: height / 2
                    color: signOut.down ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(1, 1, 1, 0.82)
                    border.color: Theme.stroke
                    border.width: 1
                }
                contentItem: Text {
                    id: signOutLabel
                    text: signOut.text
                    textFormat: Text.PlainText
                    font: Theme.rounded(Theme.uiBody.pixelSize, Font.DemiBold)
                    color: Theme.ink
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Item { implicitHeight: 32 - column.spacing }
        }
    }

    // Each presentation makes its sheet anew, so it scans once by itself.
    Loader {
        active: page.showsLocalChatGPTFinder
        sourceComponent: Item {
            ImportSheet {
                appModel: page.appModel
                Component.onCompleted: open()
                onClosed: page.showsLocalChatGPTFinder = false
            }
        }
    }
    Loader {
        active: page.showsLocalDiscordFinder
        sourceComponent: Item {
            ImportSheet {
                appModel: page.appModel
                discord: true
                Component.onCompleted: open()
                onClosed: page.showsLocalDiscordFinder = false
            }
        }
    }
}

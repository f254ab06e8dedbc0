import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The Models tab: from no model to a first verified reply, then downloads, discovery, the
// image studio, storage, gated access, the benchmark and runtime tuning. It keeps no model
// state: every card reads the controller, and only the page's open groups live here.
Item {
    id: modelsPage
    required property AppModel appModel
    // A guest turns the private workspace's lock on or off here; signed in, it is on the profile.
    property AppLock appLock: null
    readonly property bool signedIn: appModel.phase === AppModel.Phase.signedIn
    readonly property bool ready: appModel.models.isLocalModelReady
    readonly property var sections: ModelsPageRules.pageSections(signedIn, ready, showsOtherGuestModels,
                                                                 appModel.models.downloadRows.length > 0)
    readonly property var detailSections: ModelsPageRules.setupDetailsSections(signedIn, ready)

    property bool isEditingAccessToken: false
    property bool showsGatedGemmaSetup: false
    property bool showsModelTools: false
    property bool showsSetupDetails: false
    property bool showsOtherGuestModels: false

    function shows(name) { return sections.indexOf(name) >= 0 }
    // "Set up then download" and "Set up official Gemma" open the token entry in the tools.
    function openGatedSetup() {
        showsGatedGemmaSetup = true
        isEditingAccessToken = true
        showsModelTools = true
    }
    function closeGatedSetup() {
        isEditingAccessToken = false
        showsGatedGemmaSetup = false
    }
    function refreshAccess() {
        if (appModel.hasHuggingFaceAccessToken)
            appModel.models.refreshOfficialModelAccess(false)
    }

    objectName: "modelsView"
    Accessible.role: Accessible.Pane
    Accessible.name: "Models"

    // Each time the page is shown: a fresh storage count, and the access re-check when a token
    // is stored (again whenever one is saved while the page is open).
    // The re-check stops when the page goes away.
    onVisibleChanged: if (visible) {
        appModel.models.refreshLocalStorageReport()
        Qt.callLater(refreshAccess)
    } else {
        appModel.models.cancelOfficialModelAccessRefresh()
    }
    Component.onDestruction: if (appModel && appModel.models) appModel.models.cancelOfficialModelAccessRefresh()
    Component.onCompleted: if (visible) {
        appModel.models.refreshLocalStorageReport()
        Qt.callLater(refreshAccess)
    }
    Connections {
        target: modelsPage.appModel
        function onHasHuggingFaceAccessTokenChanged() {
            if (modelsPage.visible)
                Qt.callLater(modelsPage.refreshAccess)
        }
    }

    ScrollView {
        id: scroll
        objectName: "models.scroll"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        ColumnLayout {
            id: column
            x: Math.max(20, (scroll.availableWidth - width) / 2)
            width: Math.min(1180, scroll.availableWidth - 40)
            spacing: 16

            Item { implicitHeight: 12 - column.spacing; Layout.fillWidth: true }
            ModelsHeader {
                signedIn: modelsPage.signedIn
                Layout.fillWidth: true
            }
            // Only the cards of the page's current state are made.
            Loader {
                active: modelsPage.shows("installedModelSetup")
                visible: active
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                sourceComponent: InstalledModelSetup {
                    appModel: modelsPage.appModel
                }
            }
            Loader {
                active: modelsPage.shows("quickStartCard")
                visible: active
                Layout.fillWidth: true
                sourceComponent: QuickStartCard {
                    appModel: modelsPage.appModel
                }
            }
            Loader {
                active: modelsPage.shows("guestModelSetup")
                visible: active
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                sourceComponent: GuestModelSetup {
                    appModel: modelsPage.appModel
                    onSetUpRequested: modelsPage.openGatedSetup()
                }
            }
            Loader {
                active: modelsPage.shows("downloadControlsCard")
                visible: active
                Layout.fillWidth: true
                sourceComponent: DownloadControlsCard {
                    appModel: modelsPage.appModel
                }
            }
            LocalChatModelsCard {
                visible: modelsPage.shows("localChatModelsCard")
                appModel: modelsPage.appModel
                Layout.fillWidth: true
                onSetUpRequested: modelsPage.openGatedSetup()
            }
            DisclosureGroup {
                objectName: "models.moreModels"
                visible: modelsPage.shows("moreModels")
                title: "More models"
                expanded: modelsPage.showsOtherGuestModels
                onToggled: expanded => modelsPage.showsOtherGuestModels = expanded
                Layout.fillWidth: true
                lazyContent: Component {
                    LocalChatModelsCard {
                        appModel: modelsPage.appModel
                        onSetUpRequested: modelsPage.openGatedSetup()
                    }
                }
            }
            DisclosureGroup {
                objectName: "models.setupDetails"
                title: "Device and setup details"
                expanded: modelsPage.showsSetupDetails
                onToggled: expanded => modelsPage.showsSetupDetails = expanded
                Layout.fillWidth: true
                lazyContent: Component {
                    ColumnLayout {
                        spacing: 16
                        QuickStartCard {
                            visible: modelsPage.detailSections.indexOf("quickStartCard") >= 0
                            appModel: modelsPage.appModel
                            Layout.fillWidth: true
                        }
                        ActiveModelCard {
                            appModel: modelsPage.appModel
                            Layout.fillWidth: true
                        }
                        AutomaticWorkCard {
                            visible: modelsPage.detailSections.indexOf("automaticWorkCard") >= 0
                            appModel: modelsPage.appModel
                            Layout.fillWidth: true
                        }
                        OptionalAppsCard {
                            visible: modelsPage.detailSections.indexOf("optionalAppsCard") >= 0
                            Layout.fillWidth: true
                            onChosen: app => {
                                webAppSheet.active = true
                                const sheet = webAppSheet.item as WebAppSheet
                                sheet.app = app
                                sheet.open()
                            }
                        }
                        Loader {
                            active: modelsPage.appLock !== null
                                    && modelsPage.detailSections.indexOf("workspaceLockControl") >= 0
                            visible: active
                            Layout.fillWidth: true
                            sourceComponent: LocalWorkspaceLockControl {
                                appLock: modelsPage.appLock
                            }
                        }
                    }
                }
            }
            // Below the fold: made after the first frame, so the page opens at once.
            Loader {
                visible: modelsPage.shows("localImageStudioCard")
                asynchronous: true
                Layout.fillWidth: true
                sourceComponent: Component {
                    LocalImageStudioCard {
                        appModel: modelsPage.appModel
                    }
                }
            }
            // Below the fold: made after the first frame, so the page opens at once.
            Loader {
                visible: modelsPage.shows("modelDiscoveryCard")
                asynchronous: true
                Layout.fillWidth: true
                sourceComponent: Component {
                    ModelDiscoveryCard {
                        appModel: modelsPage.appModel
                    }
                }
            }
            // Below the fold: made after the first frame, so the page opens at once.
            Loader {
                visible: modelsPage.shows("modelTools")
                asynchronous: true
                Layout.fillWidth: true
                sourceComponent: Component {
                    ModelToolsSection {
                        appModel: modelsPage.appModel
                        page: modelsPage
                    }
                }
            }
            Item { implicitHeight: 32 - column.spacing; Layout.fillWidth: true }
        }
    }

    // Made the first time an app is chosen.
    Loader {
        id: webAppSheet
        active: false
        sourceComponent: WebAppSheet {
            appModel: modelsPage.appModel
            parent: Overlay.overlay
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.App

// The Wallet page of the signed-in shell: hero, the wallet message, the wallets (or the
// empty state), the add-wallet card, private offers and the safety card, in one scrolling
// column. It only ever shows public, watch-only data; opening it reads nothing.
Item {
    id: page
    required property AppModel appModel
    readonly property WalletFacet wallet: appModel.wallet

    // The page's own state, shared with its sections.
    readonly property WalletPageState pageState: WalletPageState {
        id: pageStateObject
        appModel: page.appModel
        reducesMotion: DesktopPreferences.reduceMotion
    }
    property alias reducesMotion: pageStateObject.reducesMotion
    property alias showsAddWallet: pageStateObject.showsAddWallet
    property alias walletName: pageStateObject.walletName
    property alias walletAddress: pageStateObject.walletAddress
    property alias walletNetwork: pageStateObject.walletNetwork
    property alias readsBalancesAfterAdding: pageStateObject.readsBalancesAfterAdding
    property alias pendingRemoval: pageStateObject.pendingRemoval
    property alias heroIsAlive: pageStateObject.heroIsAlive
    property alias selectedPrivateOffer: pageStateObject.selectedPrivateOffer
    property alias now: pageStateObject.now
    readonly property bool hasWallets: pageState.hasWallets

    objectName: "walletView"
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Wallet")

    Component.onCompleted: {
        wallet.resetPrivateOfferSearch()
        if (!reducesMotion) heroIsAlive = true
    }
    onPendingRemovalChanged: pendingRemoval ? removalDialog.open() : removalDialog.close()
    onSelectedPrivateOfferChanged: selectedPrivateOffer ? reviewSheet.open() : reviewSheet.close()

    Timer {
        interval: 30000
        running: true
        repeat: true
        onTriggered: page.now = new Date()
    }

    WalletBackground {
        anchors.fill: parent
    }

    // One scrolling column: the hero and the shelf's header above the wallet cards, the add
    // card, offers and the safety card below them. The cards are the list's own items, made as
    // they come into view, so a long list of wallets costs only what is seen.
    ListView {
        id: scroller
        objectName: "walletScroll"
        anchors.fill: parent
        readonly property real columnWidth: Math.min(1060, width - 56)
        readonly property real columnX: Math.max(28, (width - columnWidth) / 2)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // The page scrolls; the list has no current card and leaves the arrow keys to the controls.
        currentIndex: -1
        keyNavigationEnabled: false
        spacing: 14
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        // The list the cards show, replaced by hand when the stored list changes so the page
        // keeps its scroll position (a new model would put it back at its top).
        property var wallets: []
        model: wallets
        Component.onCompleted: wallets = pageStateObject.wallet.localWallets
        Connections {
            target: pageStateObject.wallet
            function onLocalWalletsChanged() {
                const kept = scroller.contentY
                scroller.wallets = pageStateObject.wallet.localWallets
                scroller.contentY = kept
                Qt.callLater(scroller.returnToBounds)
            }
        }
        delegate: WalletCard {
            id: walletCard
            required property var modelData
            x: scroller.columnX
            width: scroller.columnWidth
            page: pageStateObject
            profile: walletCard.modelData
        }

        header: Item {
            width: scroller.width
            height: top.implicitHeight + 26 + (pageStateObject.hasWallets ? 15 : 0)
            ColumnLayout {
                id: top
                x: scroller.columnX
                y: 26
                width: scroller.columnWidth
                spacing: 20

                WalletHero {
                    page: pageStateObject
                    Layout.fillWidth: true
                }
                // Made only while shown: most visits have no notice, and the introduction is
                // only for a page without wallets.
                Loader {
                    active: pageStateObject.wallet.hasLocalWalletMessage
                    visible: active
                    Layout.fillWidth: true
                    sourceComponent: WalletNotice {
                        message: pageStateObject.wallet.localWalletMessage
                        failed: pageStateObject.wallet.canRetryBalanceReads
                        title: pageStateObject.wallet.balanceReadFailureTitle
                        onDismissed: pageStateObject.wallet.dismissLocalWalletMessage()
                        onRetryRequested: pageStateObject.wallet.retryFailedBalanceReads()
                    }
                }
                Loader {
                    active: !pageStateObject.hasWallets
                    visible: active
                    Layout.fillWidth: true
                    sourceComponent: WalletEmptyState {
                        onAddRequested: pageStateObject.requestAddWallet()
                    }
                }
                WalletShelf {
                    visible: pageStateObject.hasWallets
                    page: pageStateObject
                    Layout.fillWidth: true
                }
            }
        }

        footer: Item {
            width: scroller.width
            height: bottom.implicitHeight + 20 + 26
            ColumnLayout {
                id: bottom
                x: scroller.columnX
                y: 20
                width: scroller.columnWidth
                spacing: 20

                // Made only while shown: with wallets stored the form waits for "Add wallet".
                Loader {
                    active: pageStateObject.showsAddWallet || !pageStateObject.hasWallets
                    visible: active
                    Layout.fillWidth: true
                    sourceComponent: AddWalletCard {
                        page: pageStateObject
                    }
                }
                PrivateOffersSection {
                    page: pageStateObject
                    Layout.fillWidth: true
                }
                WalletSafetyBoundary {
                    Layout.fillWidth: true
                }
            }
        }
    }

    Dialog {
        id: removalDialog
        objectName: "walletRemovalDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(440, page.width - 40)
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        title: qsTr("Remove this wallet from Tolva Local?")
        onClosed: page.pendingRemoval = null

        ColumnLayout {
            width: parent.width
            spacing: 16
            Accessible.role: Accessible.Dialog
            Accessible.name: removalDialog.title
            Text {
                objectName: "walletRemovalMessage"
                text: qsTr("Only the encrypted watch-only entry on this device is removed. The blockchain wallet, keys, and funds are never touched.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.uiSmall
                color: Theme.mutedInk
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 8
                Layout.alignment: Qt.AlignRight
                WalletButton {
                    objectName: "walletRemoveCancel"
                    text: qsTr("Cancel")
                    onClicked: page.pendingRemoval = null
                }
                WalletButton {
                    objectName: "walletRemoveConfirm"
                    visible: page.pendingRemoval !== null
                    text: qsTr("Remove ") + (page.pendingRemoval ? page.pendingRemoval.name : "")
                    textColor: Theme.white
                    fillColor: Qt.rgba(0.85, 0.22, 0.2, 1)
                    strokeColor: "transparent"
                    onClicked: {
                        const id = page.pendingRemoval.id
                        page.wallet.removeLocalWallet(id)
                        page.pendingRemoval = null
                    }
                }
            }
        }
    }

    Popup {
        id: reviewSheet
        objectName: "privateOfferReviewSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(Math.max(520, page.width * 0.7), 728, page.width - 24)
        height: Math.min(Math.max(560, page.height * 0.8), page.height - 24)
        modal: true
        padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: page.selectedPrivateOffer = null
        background: Rectangle {
            radius: 22
            color: Theme.backgroundTop
            clip: true
        }
        // Made while the sheet is open: most visits never review an offer.
        contentItem: Loader {
            active: reviewSheet.visible
            sourceComponent: PrivateOfferReview {
                match: page.selectedPrivateOffer
                onCloseRequested: page.selectedPrivateOffer = null
                onOpenRequested: offerID => {
                    page.selectedPrivateOffer = null
                    page.wallet.openPrivateOffer(offerID)
                }
            }
        }
    }
}

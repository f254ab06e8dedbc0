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

    property bool reducesMotion: false
    // The page's own state, shared with its sections.
    readonly property WalletPageState pageState: WalletPageState {
        id: pageStateObject
        appModel: page.appModel
    }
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

    Flickable {
        id: scroller
        objectName: "walletScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 52
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            x: Math.max(28, (scroller.width - width) / 2)
            y: 26
            width: Math.min(1060, scroller.width - 56)
            spacing: 20

            WalletHero {
                page: page.pageState
                Layout.fillWidth: true
            }
            WalletNotice {
                visible: page.wallet.hasLocalWalletMessage
                message: page.wallet.localWalletMessage
                onDismissed: page.wallet.dismissLocalWalletMessage()
                Layout.fillWidth: true
            }
            WalletEmptyState {
                visible: !page.hasWallets
                onAddRequested: page.showsAddWallet = true
                Layout.fillWidth: true
            }
            WalletShelf {
                visible: page.hasWallets
                page: page.pageState
                Layout.fillWidth: true
            }
            AddWalletCard {
                visible: page.showsAddWallet || !page.hasWallets
                page: page.pageState
                Layout.fillWidth: true
            }
            PrivateOffersSection {
                page: page.pageState
                Layout.fillWidth: true
            }
            WalletSafetyBoundary {
                Layout.fillWidth: true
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
        contentItem: PrivateOfferReview {
            match: page.selectedPrivateOffer
            onCloseRequested: page.selectedPrivateOffer = null
            onOpenRequested: offerID => {
                page.selectedPrivateOffer = null
                page.wallet.openPrivateOffer(offerID)
            }
        }
    }
}

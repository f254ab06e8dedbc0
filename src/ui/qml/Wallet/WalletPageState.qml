import QtQuick
import Velmora.App

// The Wallet page's own state, read and written by its sections; it starts again from these
// values whenever the page is created. A type apart from the page, so a section can name it
// without the page and the section naming each other.
QtObject {
    required property AppModel appModel
    readonly property WalletFacet wallet: appModel.wallet

    property bool showsAddWallet: false
    property string walletName: qsTr("My watch-only wallet")
    property string walletAddress: ""
    property string walletNetwork: "testnet"
    property bool readsBalancesAfterAdding: false
    property var pendingRemoval: null
    property bool heroIsAlive: false
    // The desktop's reduce-motion setting: the hero's glows stand still.
    property bool reducesMotion: false
    property var selectedPrivateOffer: null
    // Relative times ("5 minutes ago") follow this clock.
    property date now: new Date()

    readonly property bool hasWallets: wallet.localWallets.length > 0

    // The user asked for the form ("Add public wallet", "Add wallet"): it comes into view and
    // takes the keyboard, wherever the page was scrolled.
    signal addWalletRequested()
    function requestAddWallet() {
        showsAddWallet = true
        addWalletRequested()
    }
}

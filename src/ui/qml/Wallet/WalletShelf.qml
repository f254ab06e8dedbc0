import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.App

// The shelf's header above the wallet cards: "Portfolio" with its count line, "Read all
// balances" and the add toggle. The cards, one per wallet in the controller's order, are the
// page list's items (WalletView).
GridLayout {
    id: header
    required property WalletPageState page
    readonly property WalletFacet wallet: page.wallet
    readonly property bool wide: width >= introduction.implicitWidth + 20 + actions.implicitWidth

    objectName: "walletShelf"
    columns: wide ? 3 : 1
    // Takes the whole width in either arrangement: a layout's maximum otherwise follows its items'.
    Layout.maximumWidth: Infinity
    columnSpacing: 0
    rowSpacing: 12

    ColumnLayout {
        id: introduction
        spacing: 3
        RowLayout {
            spacing: 8
            Text {
                objectName: "walletShelfTitle"
                text: qsTr("Portfolio")
                textFormat: Text.PlainText
                font: Theme.sectionTitle
                color: Theme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Rectangle {
                implicitWidth: badge.implicitWidth + 16
                implicitHeight: badge.implicitHeight + 10
                radius: height / 2
                color: Theme.withOpacity(Theme.accentSoft, 0.32)
                Text {
                    id: badge
                    anchors.centerIn: parent
                    text: qsTr("WATCH-ONLY")
                    textFormat: Text.PlainText
                    font.family: Theme.roundedFamily
                    font.pixelSize: 8
                    font.weight: Font.Black
                    font.letterSpacing: 0.6
                    color: Theme.accent
                }
            }
        }
        Text {
            objectName: "walletShelfCount"
            text: WalletRules.shelfCountLine(header.wallet.localWallets.length)
            textFormat: Text.PlainText
            font: Theme.uiSmall
            color: Theme.mutedInk
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Item {
        visible: header.wide
        Layout.fillWidth: true
    }
    RowLayout {
        id: actions
        spacing: 8
        WalletButton {
            objectName: "walletReadAll"
            text: qsTr("Read all balances")
            symbol: "arrow.clockwise"
            enabled: header.wallet.refreshingLocalWalletIDs.length === 0
            onClicked: header.wallet.readAllLocalWallets(WalletFacet.LocalWalletBalanceReadReason.refreshAll)
        }
        WalletButton {
            readonly property var label: WalletRules.addToggle(header.page.showsAddWallet)
            objectName: "walletAddToggle"
            text: label.text
            symbol: label.symbol
            textColor: Theme.white
            fillColor: Theme.accent
            strokeColor: "transparent"
            onClicked: header.page.showsAddWallet ? header.page.showsAddWallet = false : header.page.requestAddWallet()
        }
    }
}

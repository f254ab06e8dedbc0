import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.App

// One stored watch-only wallet: name, network and short address, its last read (or a
// placeholder), and its actions: read, copy, explorer, remove.
Item {
    id: card
    required property WalletPageState page
    required property var profile
    readonly property WalletFacet wallet: page.wallet
    readonly property var snapshot: wallet.localWalletSnapshots[profile.id]
    readonly property bool isRefreshing: wallet.refreshingLocalWalletIDs.indexOf(profile.id) >= 0
    readonly property color tint: WalletRules.networkTint(profile.network)
    readonly property bool hasExplorer: profile.explorerURL.length > 0
    // Why the last read of this wallet failed, while it has no read to show.
    readonly property string readFailure: wallet.balanceReadFailures[profile.id] ?? ""
    readonly property string balanceArea: WalletRules.balanceArea(snapshot !== undefined, isRefreshing,
                                                                  readFailure.length > 0)

    objectName: "walletCard." + profile.id
    implicitHeight: content.implicitHeight + 38
    Accessible.role: Accessible.Grouping
    Accessible.name: profile.name

    SoftShadow {
        anchors.fill: parent
        radius: 26
        color: Theme.shadow
        blur: 17
        offsetY: 9
    }
    Rectangle {
        anchors.fill: parent
        radius: 26
        color: Qt.rgba(1, 1, 1, 0.96)
        border.color: Theme.stroke
        border.width: 1
        clip: true
        Rectangle {
            width: 240
            height: 240
            radius: 120
            x: parent.width - width + 75
            y: -95
            color: Theme.withOpacity(card.tint, 0.07)
        }
    }

    component Placeholder: Rectangle {
        id: placeholder
        property alias symbolItem: symbolSlot.data
        property alias actionItem: actionSlot.data
        property string title
        property string detail
        implicitHeight: placeholderRow.implicitHeight + 28
        radius: 17
        color: Theme.withOpacity(Theme.secondary, 0.42)
        Accessible.role: Accessible.StaticText
        Accessible.name: placeholder.title + ". " + placeholder.detail
        RowLayout {
            id: placeholderRow
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 11
            Item {
                id: symbolSlot
                implicitWidth: 34
                implicitHeight: 34
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    text: placeholder.title
                    textFormat: Text.PlainText
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.ink
                }
                Text {
                    text: placeholder.detail
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.rounded(11, Font.Medium)
                    color: Theme.mutedInk
                    Layout.fillWidth: true
                }
            }
            RowLayout { id: actionSlot }
        }
    }

    ColumnLayout {
        id: content
        x: 19
        y: 19
        width: card.width - 38
        spacing: 17

        RowLayout {
            spacing: 14
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: 54
                implicitHeight: 54
                radius: 17
                Layout.alignment: Qt.AlignTop
                gradient: Gradient {
                    GradientStop { position: 0; color: card.tint }
                    GradientStop { position: 1; color: Theme.withOpacity(card.tint, 0.66) }
                }
                Symbol { anchors.centerIn: parent; name: "bitcoinsign"; tint: Theme.white; size: 22 }
            }
            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    Text {
                        objectName: "walletCardName"
                        text: card.profile.name
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.rounded(19, Font.Bold)
                        color: Theme.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        Layout.maximumWidth: content.width - 200
                    }
                    Rectangle {
                        objectName: "walletNetworkPill"
                        implicitWidth: pill.implicitWidth + 16
                        implicitHeight: pill.implicitHeight + 8
                        radius: height / 2
                        color: Theme.withOpacity(card.tint, 0.1)
                        Accessible.role: Accessible.StaticText
                        Accessible.name: pill.text
                        Text {
                            id: pill
                            anchors.centerIn: parent
                            text: card.profile.networkTitle
                            textFormat: Text.PlainText
                            font.family: Theme.roundedFamily
                            font.pixelSize: 9
                            font.weight: Font.Black
                            color: card.tint
                        }
                    }
                }
                WalletButton {
                    objectName: "walletCopyAddress"
                    text: card.profile.shortAddress
                    symbol: "doc.on.doc"
                    tooltip: qsTr("Copy full public address")
                    textColor: Theme.mutedInk
                    fillColor: "transparent"
                    strokeColor: "transparent"
                    labelFont: Qt.font({ family: "DejaVu Sans Mono", pixelSize: 11, weight: Font.Medium })
                    horizontalPadding: 0
                    verticalPadding: 2
                    onClicked: card.wallet.copyLocalWalletAddress(card.profile.id)
                }
            }
            WalletButton {
                id: menuButton
                objectName: "walletMenuButton"
                symbol: "ellipsis"
                textColor: Theme.mutedInk
                fillColor: Qt.rgba(1, 1, 1, 0.82)
                labelFont: Theme.rounded(15, Font.Bold)
                horizontalPadding: 9
                verticalPadding: 9
                Accessible.name: qsTr("Wallet actions")
                Layout.alignment: Qt.AlignTop
                // Made when first opened: most cards never open theirs.
                property Menu actionsMenu: null
                onClicked: {
                    if (!actionsMenu) actionsMenu = menuComponent.createObject(menuButton) as Menu
                    actionsMenu.open()
                }
                Component {
                    id: menuComponent
                    ThemedMenu {
                        objectName: "walletMenu"
                        y: menuButton.height
                        ThemedMenuItem {
                            objectName: "walletMenuCopy"
                            text: qsTr("Copy public address")
                            symbol: "doc.on.doc"
                            symbolTint: Theme.ink
                            onTriggered: card.wallet.copyLocalWalletAddress(card.profile.id)
                        }
                        ThemedMenuItem {
                            objectName: "walletMenuExplorer"
                            text: qsTr("Open chain explorer")
                            symbol: "arrow.up.right.square"
                            symbolTint: Theme.ink
                            enabled: card.hasExplorer
                            visible: card.hasExplorer
                            height: visible ? implicitHeight : 0
                            onTriggered: card.wallet.openLocalWalletExplorer(card.profile.id)
                        }
                        ThemedMenuSeparator {}
                        // Destructive: red label and symbol.
                        ThemedMenuItem {
                            id: removeItem
                            readonly property color destructive: Qt.rgba(0.76, 0.16, 0.30, 1)
                            objectName: "walletMenuRemove"
                            text: qsTr("Remove from this device")
                            symbol: "trash"
                            symbolTint: destructive
                            textColor: destructive
                            onTriggered: card.page.pendingRemoval = card.profile
                        }
                    }
                }
            }
        }

        Rectangle { implicitHeight: 1; color: Theme.stroke; Layout.fillWidth: true }

        RowLayout {
            objectName: "walletSummary"
            visible: card.balanceArea === "assets"
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 2
                Text {
                    text: qsTr("ASSETS")
                    textFormat: Text.PlainText
                    font.family: Theme.roundedFamily
                    font.pixelSize: 9
                    font.weight: Font.Black
                    font.letterSpacing: 0.7
                    color: Theme.mutedInk
                }
                Text {
                    objectName: "walletSummaryCount"
                    text: card.snapshot ? WalletRules.summaryLine(card.snapshot.assets.length, card.profile.network) : ""
                    textFormat: Text.PlainText
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.ink
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Item { Layout.fillWidth: true }
            Rectangle { implicitWidth: 6; implicitHeight: 6; radius: 3; color: Theme.systemGreen }
            Text {
                objectName: "walletReadTime"
                text: card.snapshot ? WalletRules.readTimeLabel(card.snapshot.readAt, card.page.now) : ""
                textFormat: Text.PlainText
                font: Theme.rounded(10, Font.Bold)
                color: Theme.mutedInk
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        GridLayout {
            objectName: "walletAssets"
            visible: card.balanceArea === "assets"
            columns: Math.max(1, Math.floor((width + 10) / 260))
            // Takes the whole width: a layout's maximum otherwise follows its items'.
            Layout.maximumWidth: Infinity
            columnSpacing: 10
            rowSpacing: 10
            Layout.fillWidth: true
            Repeater {
                model: card.snapshot ? card.snapshot.assets : []
                AssetTile {
                    id: assetTile
                    required property var modelData
                    asset: assetTile.modelData
                    hidesBalances: card.wallet.hidesBalances
                    Layout.fillWidth: true
                    Layout.preferredWidth: 250
                    Layout.bottomMargin: assetTile.modelData.metadataResolved ? 0 : 8
                }
            }
        }
        Loader {
            active: card.balanceArea === "reading"
            visible: active
            Layout.fillWidth: true
            sourceComponent: Placeholder {
                objectName: "walletReadingState"
                title: qsTr("Reading public balances")
                detail: qsTr("This one request sends the public address to Hiro.")
                symbolItem: BusyIndicator { anchors.fill: parent; running: parent.visible }
            }
        }
        // A read that failed says so where the balances would be, with the way to read again.
        Loader {
            active: card.balanceArea === "failed"
            visible: active
            Layout.fillWidth: true
            sourceComponent: Placeholder {
                objectName: "walletReadFailedState"
                title: qsTr("Balances could not be read")
                detail: card.readFailure
                symbolItem: Rectangle {
                    anchors.fill: parent
                    radius: 17
                    color: Qt.rgba(0.76, 0.16, 0.30, 0.1)
                    Symbol { anchors.centerIn: parent; name: "exclamationmark.triangle.fill"; tint: Qt.rgba(0.76, 0.16, 0.30, 1); size: 15 }
                }
                actionItem: WalletButton {
                    objectName: "walletCardRetry"
                    text: qsTr("Try again")
                    symbol: "arrow.clockwise"
                    textColor: Theme.white
                    fillColor: Theme.ink
                    strokeColor: "transparent"
                    cornerRadius: 8
                    Accessible.name: qsTr("Try again to read ") + card.profile.name
                    onClicked: card.wallet.readLocalWallet(card.profile.id, WalletFacet.LocalWalletBalanceReadReason.walletRefresh)
                }
            }
        }
        Loader {
            active: card.balanceArea === "unread"
            visible: active
            Layout.fillWidth: true
            sourceComponent: Placeholder {
                objectName: "walletUnreadState"
                title: qsTr("Balances have not been read")
                detail: qsTr("Tolva stays offline until you choose Read balances.")
                symbolItem: Rectangle {
                    anchors.fill: parent
                    radius: 17
                    color: Theme.withOpacity(card.tint, 0.1)
                    Symbol { anchors.centerIn: parent; name: "eye.slash.fill"; tint: card.tint; size: 15 }
                }
            }
        }

        GridLayout {
            id: actionArea
            readonly property bool wide: width >= buttons.implicitWidth + 20 + noSigning.implicitWidth
            columns: wide ? 3 : 1
            // Takes the whole width in either arrangement: a layout's maximum otherwise follows its items'.
            Layout.maximumWidth: Infinity
            columnSpacing: 10
            rowSpacing: 10
            Layout.fillWidth: true
            RowLayout {
                id: buttons
                spacing: 8
                WalletButton {
                    objectName: "walletRead"
                    text: WalletRules.readButtonTitle(card.isRefreshing)
                    symbol: "arrow.clockwise"
                    enabled: !card.isRefreshing
                    textColor: Theme.white
                    fillColor: Theme.ink
                    strokeColor: "transparent"
                    cornerRadius: 8
                    onClicked: card.wallet.readLocalWallet(card.profile.id, WalletFacet.LocalWalletBalanceReadReason.walletRefresh)
                }
                WalletButton {
                    objectName: "walletReceive"
                    text: qsTr("Receive")
                    symbol: "arrow.down.to.line.compact"
                    tooltip: qsTr("Copy the public receive address")
                    cornerRadius: 8
                    onClicked: card.wallet.copyLocalWalletAddress(card.profile.id)
                }
                WalletButton {
                    objectName: "walletExplorer"
                    visible: card.hasExplorer
                    text: qsTr("Explorer")
                    symbol: "arrow.up.right.square"
                    cornerRadius: 8
                    onClicked: card.wallet.openLocalWalletExplorer(card.profile.id)
                }
            }
            Item {
                visible: actionArea.wide
                Layout.fillWidth: true
            }
            RowLayout {
                id: noSigning
                spacing: 5
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("No signing access")
                Symbol { name: "key.slash.fill"; tint: Theme.mutedInk; size: 10 }
                Text {
                    text: qsTr("No signing access")
                    textFormat: Text.PlainText
                    font: Theme.rounded(10, Font.Bold)
                    color: Theme.mutedInk
                }
            }
        }
    }
}

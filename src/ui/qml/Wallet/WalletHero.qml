import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Velmora.Ui
import Velmora.App

// The dark card at the top of the Wallet page: what the page is, the hide-balances switch,
// the safety promise and four metrics of what is stored.
Item {
    id: hero
    required property WalletPageState page
    readonly property WalletFacet wallet: page.wallet
    // 0 at rest, 1 fully drifted; swings while the page is alive.
    readonly property real drift: driftSwing.value

    objectName: "walletHero"
    // The card's fill at its middle, also the opaque underlay beneath it.
    readonly property color cardMiddle: Qt.rgba(0.19, 0.08, 0.20, 1)
    implicitHeight: Math.max(300, content.implicitHeight + 52)

    OnScreen {
        id: onScreen
        item: hero
    }
    // 7 s each way, eased; a pixel a step for the glow that travels farthest (40).
    SlowSwing {
        id: driftSwing
        objectName: "walletHeroDrift"
        duration: 7000
        steps: 40
        running: hero.page.heroIsAlive && !hero.page.reducesMotion
        paused: !onScreen.shown
    }

    component HeroPill: Rectangle {
        id: pill
        property string title
        property string symbol
        implicitWidth: pillRow.implicitWidth + 22
        implicitHeight: pillRow.implicitHeight + 14
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.17)
        Accessible.role: Accessible.StaticText
        Accessible.name: pill.title
        RowLayout {
            id: pillRow
            anchors.centerIn: parent
            spacing: 5
            Symbol { name: pill.symbol; tint: Qt.rgba(1, 1, 1, 0.92); size: 11 }
            Text {
                text: pill.title
                textFormat: Text.PlainText
                font: Theme.rounded(11, Font.Bold)
                color: Qt.rgba(1, 1, 1, 0.92)
            }
        }
    }

    component HeroMetric: RowLayout {
        id: metric
        property string value
        property string label
        property string symbol
        spacing: 10
        Rectangle {
            implicitWidth: 30
            implicitHeight: 30
            radius: 15
            color: Qt.rgba(1, 1, 1, 0.09)
            Symbol { anchors.centerIn: parent; name: metric.symbol; tint: Qt.rgba(1, 1, 1, 0.74); size: 12 }
        }
        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true
            Text {
                objectName: metric.objectName + "Value"
                text: metric.value
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.rounded(14, Font.Bold)
                color: Theme.white
                Accessible.role: Accessible.StaticText
                // Caption first, then the value: "Public networks: None", not "None public networks".
                Accessible.name: metric.label + ": " + metric.value
                Layout.fillWidth: true
            }
            Text {
                objectName: metric.objectName + "Label"
                text: metric.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.rounded(9, Font.Bold)
                color: Qt.rgba(1, 1, 1, 0.54)
                Layout.fillWidth: true
            }
        }
    }

    SoftShadow {
        anchors.fill: parent
        radius: 30
        color: Qt.rgba(0.25, 0.08, 0.22, 0.24)
        blur: 28
        offsetY: 16
    }
    // Opaque squares under the card, clear of its rounded corners and its softened edge, wholly
    // covered by its fill: where the glows repaint, the software renderer then skips the page's
    // backdrop and the shadow beneath them.
    Rectangle { x: 30; y: 2; width: hero.width - 60; height: hero.height - 4; color: hero.cardMiddle }
    Rectangle { x: 2; y: 30; width: hero.width - 4; height: hero.height - 60; color: hero.cardMiddle }
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.1)
            strokeWidth: 1
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: hero.width; y2: hero.height
                GradientStop { position: 0; color: Qt.rgba(0.07, 0.06, 0.10, 1) }
                GradientStop { position: 0.5; color: hero.cardMiddle }
                GradientStop { position: 1; color: Qt.rgba(0.38, 0.10, 0.30, 1) }
            }
            startX: 30; startY: 0
            PathLine { x: hero.width - 30; y: 0 }
            PathArc { x: hero.width; y: 30; radiusX: 30; radiusY: 30 }
            PathLine { x: hero.width; y: hero.height - 30 }
            PathArc { x: hero.width - 30; y: hero.height; radiusX: 30; radiusY: 30 }
            PathLine { x: 30; y: hero.height }
            PathArc { x: 0; y: hero.height - 30; radiusX: 30; radiusY: 30 }
            PathLine { x: 0; y: 30 }
            PathArc { x: 30; y: 0; radiusX: 30; radiusY: 30 }
        }
    }
    // The three glows, offset from the card's centre; the card's corners cut them off.
    CardGlow {
        objectName: "heroAccentGlow"
        cardWidth: hero.width
        cardHeight: hero.height
        color: Theme.withOpacity(Theme.accent, 0.34)
        radius: 165
        blur: 2
        centreX: hero.width / 2 + 320 + 40 * hero.drift
        centreY: hero.height / 2 - 115 - 30 * hero.drift
    }
    CardGlow {
        objectName: "heroRing"
        cardWidth: hero.width
        cardHeight: hero.height
        ring: true
        color: Qt.rgba(1, 1, 1, 0.1)
        radius: 120
        blur: 1
        centreX: hero.width / 2 + 360 - 30 * hero.drift
        centreY: hero.height / 2 + 90 + 20 * hero.drift
    }
    CardGlow {
        objectName: "heroVioletGlow"
        cardWidth: hero.width
        cardHeight: hero.height
        color: Qt.rgba(0.43, 0.32, 0.95, 0.2)
        radius: 105
        blur: 8
        centreX: hero.width / 2 - 380 - 40 * hero.drift
        centreY: hero.height / 2 + 125 + 25 * hero.drift
    }

    ColumnLayout {
        id: content
        x: 26
        y: 26
        width: hero.width - 52
        spacing: 20

        GridLayout {
            id: top
            readonly property bool wide: width >= Math.min(introduction.implicitWidth, 470) + 20 + 218 + 28
            columns: wide ? 3 : 1
            // Takes the whole width in either arrangement: a layout's maximum otherwise follows its items'.
            Layout.maximumWidth: Infinity
            columnSpacing: 0
            rowSpacing: 18
            Layout.fillWidth: true

            ColumnLayout {
                id: introduction
                spacing: 13
                Layout.fillWidth: true
                Layout.maximumWidth: 470
                Layout.alignment: Qt.AlignTop

                RowLayout {
                    spacing: 8
                    Symbol { name: "sparkles"; tint: Qt.rgba(1, 1, 1, 0.7); size: 11 }
                    Text {
                        text: qsTr("PRIVATE WALLET VIEW")
                        textFormat: Text.PlainText
                        font.family: Theme.roundedFamily
                        font.pixelSize: 11
                        font.weight: Font.Black
                        font.letterSpacing: 0.8
                        color: Qt.rgba(1, 1, 1, 0.7)
                    }
                }
                Text {
                    objectName: "walletHeroHeadline"
                    text: qsTr("Your wallet,\nwithout giving Tolva the keys.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.rounded(31, Font.Bold)
                    color: Theme.white
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    Layout.fillWidth: true
                }
                Text {
                    text: qsTr("See the public balances you care about when you ask. Signing, spending, and the meaning of what you hold stay entirely outside Tolva.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.rounded(14, Font.Medium)
                    color: Qt.rgba(1, 1, 1, 0.76)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Layout.fillWidth: true
                    Layout.maximumWidth: 540
                }
                GridLayout {
                    id: controls
                    // Measured against the introduction's width, so the controls keep their own size.
                    readonly property bool wide: introduction.width >= balanceButton.implicitWidth + watchPill.implicitWidth + encryptedPill.implicitWidth + 18
                    columns: wide ? 2 : 1
                    columnSpacing: 9
                    rowSpacing: 9

                    WalletButton {
                        id: balanceButton
                        readonly property var label: WalletRules.balanceButton(hero.wallet.hidesBalances)
                        objectName: "walletHideBalances"
                        text: label.text
                        symbol: label.symbol
                        textColor: Qt.rgba(0.16, 0.07, 0.15, 1)
                        fillColor: Theme.white
                        strokeColor: "transparent"
                        horizontalPadding: 13
                        onClicked: hero.wallet.hidesBalances = !hero.wallet.hidesBalances
                    }
                    RowLayout {
                        spacing: 9
                        HeroPill { id: watchPill; title: "Watch-only"; symbol: "eye.fill" }
                        HeroPill { id: encryptedPill; title: "Encrypted here"; symbol: "internaldrive.fill" }
                    }
                }
            }
            Item {
                visible: top.wide
                Layout.fillWidth: true
                Layout.minimumWidth: 20
            }
            // The security card: fixed statements, none reflects state.
            Rectangle {
                objectName: "walletHeroSecurityCard"
                implicitWidth: 218
                implicitHeight: security.implicitHeight + 34
                radius: 22
                color: Qt.rgba(1, 1, 1, 0.09)
                border.color: Qt.rgba(1, 1, 1, 0.13)
                border.width: 1
                Layout.alignment: Qt.AlignTop
                Accessible.role: Accessible.Grouping
                Accessible.name: qsTr("SAFE BY DESIGN")

                ColumnLayout {
                    id: security
                    x: 17
                    y: 17
                    width: parent.width - 34
                    spacing: 14
                    RowLayout {
                        Rectangle {
                            implicitWidth: 44
                            implicitHeight: 44
                            radius: 14
                            color: Qt.rgba(1, 1, 1, 0.13)
                            Symbol { anchors.centerIn: parent; name: "lock.shield.fill"; tint: Theme.white; size: 22 }
                        }
                        Item { Layout.fillWidth: true }
                        Text {
                            text: qsTr("SAFE BY DESIGN")
                            textFormat: Text.PlainText
                            font.family: Theme.roundedFamily
                            font.pixelSize: 9
                            font.weight: Font.Black
                            font.letterSpacing: 0.7
                            color: Qt.rgba(1, 1, 1, 0.62)
                        }
                    }
                    ColumnLayout {
                        spacing: 2
                        Text {
                            text: qsTr("Viewing power")
                            textFormat: Text.PlainText
                            font: Theme.rounded(11, Font.DemiBold)
                            color: Qt.rgba(1, 1, 1, 0.58)
                        }
                        Text {
                            text: qsTr("Public balances")
                            textFormat: Text.PlainText
                            font: Theme.rounded(19, Font.Bold)
                            color: Theme.white
                        }
                    }
                    Rectangle { implicitHeight: 1; color: Qt.rgba(1, 1, 1, 0.12); Layout.fillWidth: true }
                    Repeater {
                        model: [
                            { title: qsTr("Signing power"), value: qsTr("None"), symbol: "key.slash.fill" },
                            { title: qsTr("Reads"), value: qsTr("Only when asked"), symbol: "" }
                        ]
                        RowLayout {
                            id: safeRow
                            required property var modelData
                            Layout.fillWidth: true
                            Text {
                                text: safeRow.modelData.title
                                textFormat: Text.PlainText
                                font: Theme.rounded(11, Font.Bold)
                                color: Qt.rgba(1, 1, 1, 0.62)
                            }
                            Item { Layout.fillWidth: true }
                            Symbol { visible: safeRow.modelData.symbol.length > 0; name: safeRow.modelData.symbol; tint: Theme.white; size: 11 }
                            Text {
                                text: safeRow.modelData.value
                                textFormat: Text.PlainText
                                font: Theme.rounded(11, Font.Bold)
                                color: Theme.white
                            }
                        }
                    }
                }
            }
        }

        Rectangle { implicitHeight: 1; color: Qt.rgba(1, 1, 1, 0.14); Layout.fillWidth: true }

        GridLayout {
            id: metrics
            readonly property int columnCount: Math.max(1, Math.floor((width + 10) / 160))
            readonly property int walletCount: hero.wallet.localWallets.length
            readonly property int assetCount: WalletRules.visibleAssetCount(hero.wallet.localWalletSnapshots)
            columns: columnCount
            // Takes the whole width: a layout's maximum otherwise follows its items'.
            Layout.maximumWidth: Infinity
            columnSpacing: 10
            rowSpacing: 10
            Layout.fillWidth: true

            HeroMetric {
                objectName: "walletMetricWallets"
                value: String(metrics.walletCount)
                label: WalletRules.walletCountLabel(metrics.walletCount)
                symbol: "creditcard.fill"
                Layout.fillWidth: true
                Layout.preferredWidth: 150
            }
            HeroMetric {
                objectName: "walletMetricAssets"
                value: String(metrics.assetCount)
                label: WalletRules.assetCountLabel(metrics.assetCount)
                symbol: "circle.grid.2x2.fill"
                Layout.fillWidth: true
                Layout.preferredWidth: 150
            }
            HeroMetric {
                objectName: "walletMetricNetworks"
                value: WalletRules.networkSummary(hero.wallet.localWallets)
                label: "public networks"
                symbol: "network"
                Layout.fillWidth: true
                Layout.preferredWidth: 150
            }
            HeroMetric {
                objectName: "walletMetricLatestRead"
                value: WalletRules.latestReadLabel(hero.wallet.localWalletSnapshots, hero.page.now)
                label: "last requested read"
                symbol: "clock.fill"
                Layout.fillWidth: true
                Layout.preferredWidth: 150
            }
        }
    }
}

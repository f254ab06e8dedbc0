import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// The review of one matched offer: why it was surfaced, what left this computer, where the
// proof gate stands, and the way out to the sponsor's site (only on a click, only https).
Item {
    id: review
    property var match: null
    signal closeRequested()
    signal openRequested(string offerID)

    readonly property var offer: match ?? ({ id: "", headline: "", brandName: "", body: "", cta: "",
                                              localReasons: [], localSourceTitles: [] })

    objectName: "privateOfferReview"
    implicitWidth: 520
    implicitHeight: 560
    Accessible.role: Accessible.Dialog
    Accessible.name: offer.headline

    WalletBackground {
        anchors.fill: parent
        radius: 22
    }

    component Panel: Rectangle {
        id: panel
        default property alias content: panelColumn.data
        property real spacing: 10
        implicitHeight: panelColumn.implicitHeight + 32
        radius: 18
        ColumnLayout {
            id: panelColumn
            x: 16
            y: 16
            width: panel.width - 32
            spacing: panel.spacing
        }
    }
    component PanelTitle: RowLayout {
        id: panelTitle
        property string title
        property string symbol
        spacing: 8
        Accessible.role: Accessible.Heading
        Accessible.name: panelTitle.title
        Symbol { name: panelTitle.symbol; tint: Theme.ink; size: 17 }
        Text {
            text: panelTitle.title
            textFormat: Text.PlainText
            font: Theme.sectionTitle
            color: Theme.ink
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: Math.min(680, scroller.width - 48)
            spacing: 20

            RowLayout {
                spacing: 14
                Layout.fillWidth: true
                Rectangle {
                    implicitWidth: 52
                    implicitHeight: 52
                    radius: 17
                    color: Theme.accent
                    Layout.alignment: Qt.AlignTop
                    Symbol { anchors.centerIn: parent; name: "sparkles.rectangle.stack.fill"; tint: Theme.white; size: 23 }
                }
                ColumnLayout {
                    spacing: 4
                    Layout.fillWidth: true
                    Text {
                        text: qsTr("PRIVATE OFFER REVIEW")
                        textFormat: Text.PlainText
                        font.family: Theme.roundedFamily
                        font.pixelSize: 9
                        font.weight: Font.Black
                        font.letterSpacing: 0.7
                        color: Theme.accent
                    }
                    Text {
                        objectName: "reviewHeadline"
                        text: review.offer.headline
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.rounded(24, Font.Bold)
                        color: Theme.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "reviewBrand"
                        text: review.offer.brandName
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.rounded(13, Font.Bold)
                        color: Theme.mutedInk
                        Layout.fillWidth: true
                    }
                }
                WalletButton {
                    objectName: "reviewClose"
                    symbol: "xmark"
                    cornerRadius: 8
                    horizontalPadding: 9
                    Accessible.name: qsTr("Close")
                    Layout.alignment: Qt.AlignTop
                    onClicked: review.closeRequested()
                }
            }

            Text {
                objectName: "reviewBody"
                visible: review.offer.body.length > 0
                text: review.offer.body
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.uiBody
                color: Theme.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
            }

            Panel {
                objectName: "reviewWhy"
                color: Theme.withOpacity(Theme.secondary, 0.55)
                Layout.fillWidth: true
                PanelTitle { title: qsTr("Why Tolva surfaced it"); symbol: "wand.and.stars" }
                Repeater {
                    model: WalletRules.reasonRows(review.offer.localReasons)
                    RowLayout {
                        id: reasonRow
                        required property string modelData
                        spacing: 6
                        Layout.fillWidth: true
                        Symbol { name: "checkmark.circle.fill"; tint: Theme.mutedInk; size: 13 }
                        Text {
                            objectName: "reviewReason"
                            text: reasonRow.modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Theme.uiSmall
                            color: Theme.mutedInk
                            Layout.fillWidth: true
                        }
                    }
                }
                Text {
                    objectName: "reviewSources"
                    visible: text.length > 0
                    text: WalletRules.sourceLine(review.offer.localSourceTitles)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.rounded(10, Font.Bold)
                    color: Theme.mutedInk
                    Layout.fillWidth: true
                }
            }
            Panel {
                color: Theme.withOpacity(Theme.systemGreen, 0.08)
                Layout.fillWidth: true
                PanelTitle { title: LinuxWording.text("What left this Mac"); symbol: "lock.shield.fill" }
                Text {
                    text: qsTr("No identity, trait, message, person, relationship label, source record, wallet holding, or match result. Fetching the generic catalog can still expose ordinary network metadata such as an IP address to Velmora Ads.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.uiSmall
                    color: Theme.mutedInk
                    Layout.fillWidth: true
                }
            }
            Panel {
                spacing: 8
                color: Theme.withOpacity(Theme.accentSoft, 0.32)
                Layout.fillWidth: true
                PanelTitle { title: qsTr("Zero-knowledge proof gate"); symbol: "seal.fill" }
                Text {
                    text: qsTr("This build performs zero-disclosure local matching, but it does not claim a cryptographic zero-knowledge proof. Reward-bearing private redemption stays gated until Velmora Ads publishes a verifier, challenge, anti-replay rule, and audited prover.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.uiSmall
                    color: Theme.mutedInk
                    Layout.fillWidth: true
                }
            }

            RowLayout {
                Layout.fillWidth: true
                WalletButton {
                    objectName: "reviewKeep"
                    text: qsTr("Keep it here")
                    cornerRadius: 8
                    onClicked: review.closeRequested()
                }
                Item { Layout.fillWidth: true }
                WalletButton {
                    objectName: "reviewOpen"
                    text: review.offer.cta
                    symbol: "arrow.up.right.square"
                    tooltip: qsTr("Opens the sponsor's site. The site can observe a normal web visit.")
                    textColor: Theme.white
                    fillColor: Theme.ink
                    strokeColor: "transparent"
                    cornerRadius: 8
                    onClicked: review.openRequested(review.offer.id)
                }
            }
        }
    }
}

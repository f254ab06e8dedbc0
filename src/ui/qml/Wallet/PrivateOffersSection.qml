import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Velmora.Ui
import Velmora.App

// Private offers: the arrangement explained, the cloud and device sides compared, the
// on/off controls, and the outcome of the latest on-device search.
Item {
    id: section
    required property WalletPageState page
    readonly property WalletFacet wallet: page.wallet
    readonly property var shown: WalletRules.offerContent(wallet.privateOfferState, wallet.privateOfferCatalogCount,
                                                          wallet.privateOfferMatches.length, wallet.privateOfferFailure)
    readonly property var searchButton: WalletRules.offerSearchButton(wallet.privateOffersEnabled, wallet.privateOfferState)

    objectName: "privateOffersSection"
    implicitHeight: column.implicitHeight + 42
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Private offers")

    component BoundaryCard: Rectangle {
        id: boundary
        property string title
        property string detail
        property string badge
        property string symbol
        property color tint
        implicitHeight: boundaryRow.implicitHeight + 26
        radius: 18
        color: Qt.rgba(1, 1, 1, 0.73)
        Accessible.role: Accessible.StaticText
        Accessible.name: title + ". " + detail
        RowLayout {
            id: boundaryRow
            x: 13
            y: 13
            width: parent.width - 26
            spacing: 11
            Rectangle {
                implicitWidth: 34
                implicitHeight: 34
                radius: 17
                color: Theme.withOpacity(boundary.tint, 0.1)
                Layout.alignment: Qt.AlignTop
                Symbol { anchors.centerIn: parent; name: boundary.symbol; tint: boundary.tint; size: 15 }
            }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: boundary.title
                        textFormat: Text.PlainText
                        font: Theme.rounded(12, Font.Bold)
                        color: Theme.ink
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        text: boundary.badge
                        textFormat: Text.PlainText
                        font.family: Theme.roundedFamily
                        font.pixelSize: 8
                        font.weight: Font.Black
                        font.letterSpacing: 0.45
                        color: boundary.tint
                    }
                }
                Text {
                    text: boundary.detail
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.rounded(11, Font.Medium)
                    color: Theme.mutedInk
                    Layout.fillWidth: true
                }
            }
        }
    }

    SoftShadow {
        anchors.fill: parent
        radius: 27
        color: Theme.shadow
        blur: 18
        offsetY: 9
    }
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Theme.withOpacity(Theme.accent, 0.12)
            strokeWidth: 1
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: section.width; y2: section.height
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.97) }
                GradientStop { position: 0.5; color: Theme.withOpacity(Theme.accentSoft, 0.26) }
                GradientStop { position: 1; color: Qt.rgba(0.89, 0.88, 1.0, 0.3) }
            }
            startX: 27; startY: 0
            PathLine { x: section.width - 27; y: 0 }
            PathArc { x: section.width; y: 27; radiusX: 27; radiusY: 27 }
            PathLine { x: section.width; y: section.height - 27 }
            PathArc { x: section.width - 27; y: section.height; radiusX: 27; radiusY: 27 }
            PathLine { x: 27; y: section.height }
            PathArc { x: 0; y: section.height - 27; radiusX: 27; radiusY: 27 }
            PathLine { x: 0; y: 27 }
            PathArc { x: 27; y: 0; radiusX: 27; radiusY: 27 }
        }
    }

    ColumnLayout {
        id: column
        x: 21
        y: 21
        width: section.width - 42
        spacing: 18

        GridLayout {
            id: header
            readonly property bool wide: width >= Math.min(introduction.implicitWidth, 716) + 20 + controls.implicitWidth
            columns: wide ? 3 : 1
            // Takes the whole width in either arrangement: a layout's maximum otherwise follows its items'.
            Layout.maximumWidth: Infinity
            columnSpacing: 0
            rowSpacing: 14
            Layout.fillWidth: true

            RowLayout {
                id: introduction
                spacing: 14
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                Rectangle {
                    implicitWidth: 52
                    implicitHeight: 52
                    radius: 17
                    Layout.alignment: Qt.AlignTop
                    gradient: Gradient {
                        GradientStop { position: 0; color: Theme.accent }
                        GradientStop { position: 1; color: Qt.rgba(0.39, 0.25, 0.78, 1) }
                    }
                    Symbol { anchors.centerIn: parent; name: "sparkles.rectangle.stack.fill"; tint: Theme.white; size: 21 }
                }
                ColumnLayout {
                    spacing: 5
                    Layout.fillWidth: true
                    RowLayout {
                        spacing: 8
                        Text {
                            objectName: "privateOffersTitle"
                            text: qsTr("Private offers")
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
                            color: Qt.rgba(1, 1, 1, 0.8)
                            Text {
                                id: badge
                                anchors.centerIn: parent
                                text: qsTr("ON-DEVICE MATCH")
                                textFormat: Text.PlainText
                                font.family: Theme.roundedFamily
                                font.pixelSize: 8
                                font.weight: Font.Black
                                font.letterSpacing: 0.55
                                color: Theme.accent
                            }
                        }
                    }
                    Text {
                        text: LinuxWording.text("Download a generic offer catalog, then let Tolva look for a fit entirely on this Mac. The catalog never receives your traits, messages, people, or local evidence.")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.uiSmall
                        color: Theme.mutedInk
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Layout.fillWidth: true
                        Layout.maximumWidth: 650
                    }
                }
            }
            Item {
                visible: header.wide
                Layout.fillWidth: true
                Layout.minimumWidth: 20
            }
            RowLayout {
                id: controls
                spacing: 8
                Layout.alignment: Qt.AlignTop
                WalletButton {
                    objectName: "privateOffersSearch"
                    text: section.searchButton.text
                    symbol: section.searchButton.symbol
                    enabled: section.searchButton.enabled
                    textColor: Theme.white
                    fillColor: Theme.ink
                    strokeColor: "transparent"
                    cornerRadius: 10
                    verticalPadding: 11
                    onClicked: section.wallet.privateOffersEnabled ? section.wallet.findPrivateOffers()
                                                                   : section.wallet.enablePrivateOffers()
                }
                WalletButton {
                    objectName: "privateOffersTurnOff"
                    visible: section.wallet.privateOffersEnabled
                    text: qsTr("Turn off")
                    cornerRadius: 10
                    verticalPadding: 11
                    onClicked: section.wallet.turnOffPrivateOffers()
                }
            }
        }

        GridLayout {
            columns: Math.max(1, Math.floor((width + 10) / 290))
            // Takes the whole width: a layout's maximum otherwise follows its items'.
            Layout.maximumWidth: Infinity
            columnSpacing: 10
            rowSpacing: 10
            Layout.fillWidth: true
            BoundaryCard {
                title: qsTr("On Velmora Home")
                badge: qsTr("CLOUD TRAITS")
                symbol: "cloud.fill"
                tint: Qt.rgba(0.28, 0.44, 0.75, 1)
                detail: qsTr("Ads can use consented, cloud-derived traits. Raw sources stay behind Velmora's existing permission boundary.")
                Layout.fillWidth: true
                Layout.preferredWidth: 280
            }
            BoundaryCard {
                title: qsTr("In Tolva Local")
                badge: LinuxWording.text("THIS MAC")
                symbol: "macbook.and.iphone"
                tint: Theme.accent
                detail: qsTr("Allowed intent and interest predicates can be evaluated against granular local context without uploading the context itself.")
                Layout.fillWidth: true
                Layout.preferredWidth: 280
            }
        }

        // Offers off: the quiet card.
        Rectangle {
            objectName: "privateOffersQuiet"
            visible: !section.wallet.privateOffersEnabled
            implicitHeight: quietRow.implicitHeight + 28
            radius: 18
            color: Qt.rgba(1, 1, 1, 0.67)
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("Quiet until you invite it in")
            Layout.fillWidth: true
            RowLayout {
                id: quietRow
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 12
                Rectangle {
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 20
                    color: Theme.withOpacity(Theme.accentSoft, 0.42)
                    Layout.alignment: Qt.AlignTop
                    Symbol { anchors.centerIn: parent; name: "moon.stars.fill"; tint: Theme.accent; size: 18 }
                }
                ColumnLayout {
                    spacing: 4
                    Layout.fillWidth: true
                    Text {
                        text: qsTr("Quiet until you invite it in")
                        textFormat: Text.PlainText
                        font: Theme.rounded(13, Font.Bold)
                        color: Theme.ink
                    }
                    Text {
                        text: qsTr("Tolva will not contact Velmora Ads or inspect local context for offers until you choose Find private offers.")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.rounded(11, Font.Medium)
                        color: Theme.mutedInk
                        Layout.fillWidth: true
                    }
                }
            }
        }

        PrivateOfferStateCard {
            objectName: "privateOffersState"
            visible: section.wallet.privateOffersEnabled && section.shown.kind === "state"
            title: section.shown.title
            detail: section.shown.detail
            symbol: section.shown.symbol
            Layout.fillWidth: true
        }

        Rectangle {
            objectName: "privateOffersLoading"
            visible: section.wallet.privateOffersEnabled && section.shown.kind === "loading"
            implicitHeight: loadingRow.implicitHeight + 30
            radius: 18
            color: Qt.rgba(1, 1, 1, 0.75)
            Accessible.role: Accessible.StaticText
            Accessible.name: section.shown.title
            Layout.fillWidth: true
            RowLayout {
                id: loadingRow
                x: 15
                y: 15
                width: parent.width - 30
                spacing: 12
                BusyIndicator {
                    running: parent.parent.visible
                    Layout.preferredWidth: 22
                    Layout.preferredHeight: 22
                }
                ColumnLayout {
                    spacing: 3
                    Layout.fillWidth: true
                    Text {
                        text: section.shown.title
                        textFormat: Text.PlainText
                        font: Theme.rounded(13, Font.Bold)
                        color: Theme.ink
                    }
                    Text {
                        text: section.shown.detail
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.rounded(11, Font.Medium)
                        color: Theme.mutedInk
                        Layout.fillWidth: true
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "privateOffersMatches"
            visible: section.wallet.privateOffersEnabled && section.shown.kind === "matches"
            spacing: 11
            Layout.fillWidth: true
            RowLayout {
                Layout.fillWidth: true
                Symbol { name: "checkmark.shield.fill"; tint: Theme.systemGreen; size: 11 }
                Text {
                    objectName: "privateOffersMatchedHere"
                    text: WalletRules.matchedHereLine(section.wallet.privateOfferMatches.length)
                    textFormat: Text.PlainText
                    font: Theme.rounded(11, Font.Bold)
                    color: Theme.systemGreen
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "privateOffersConsidered"
                    text: WalletRules.consideredLine(section.wallet.privateOfferDocumentsConsidered)
                    textFormat: Text.PlainText
                    font: Theme.rounded(9, Font.Bold)
                    color: Theme.mutedInk
                }
            }
            GridLayout {
                columns: Math.max(1, Math.floor((width + 12) / 312))
                // Takes the whole width: a layout's maximum otherwise follows its items'.
                Layout.maximumWidth: Infinity
                columnSpacing: 12
                rowSpacing: 12
                Layout.fillWidth: true
                Repeater {
                    model: section.wallet.privateOfferMatches
                    PrivateOfferCard {
                        id: offerCard
                        required property var modelData
                        match: offerCard.modelData
                        onReviewRequested: section.page.selectedPrivateOffer = offerCard.modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 300
                        Layout.alignment: Qt.AlignTop
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One matched offer: fit label, brand, headline, body, the matched facets and "Review
// privately". Every offer text is shown as plain text.
Rectangle {
    id: card
    required property var match
    signal reviewRequested()

    objectName: "privateOfferCard." + match.id
    implicitHeight: column.implicitHeight + 32
    radius: 21
    color: Qt.rgba(1, 1, 1, 0.92)
    border.color: Theme.stroke
    border.width: 1
    Accessible.role: Accessible.Grouping
    Accessible.name: match.headline

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Symbol { name: "sparkles"; tint: Theme.mutedInk; size: 8 }
            Text {
                text: qsTr("SPONSORED")
                textFormat: Text.PlainText
                font.family: Theme.roundedFamily
                font.pixelSize: 8
                font.weight: Font.Black
                font.letterSpacing: 0.55
                color: Theme.mutedInk
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "offerFitLabel"
                text: WalletRules.fitLabel(card.match.coverage)
                textFormat: Text.PlainText
                font.family: Theme.roundedFamily
                font.pixelSize: 8
                font.weight: Font.Black
                font.letterSpacing: 0.45
                color: Theme.accent
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        ColumnLayout {
            spacing: 5
            Layout.fillWidth: true
            Text {
                objectName: "offerBrand"
                text: card.match.brandName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.rounded(10, Font.Bold)
                color: Theme.accent
                Layout.fillWidth: true
            }
            Text {
                objectName: "offerHeadline"
                text: card.match.headline
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.rounded(17, Font.Bold)
                color: Theme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
                Layout.fillWidth: true
            }
            Text {
                objectName: "offerBody"
                visible: card.match.body.length > 0
                text: card.match.body
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font: Theme.rounded(11, Font.Medium)
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
        }
        Flow {
            objectName: "offerFacetChips"
            spacing: 6
            Layout.fillWidth: true
            Repeater {
                model: WalletRules.facetChips(card.match.facetLabels)
                Rectangle {
                    id: chipBox
                    required property string modelData
                    implicitWidth: chip.implicitWidth + 16
                    implicitHeight: chip.implicitHeight + 10
                    width: implicitWidth
                    height: implicitHeight
                    radius: height / 2
                    color: Theme.withOpacity(Theme.secondary, 0.78)
                    Text {
                        id: chip
                        anchors.centerIn: parent
                        text: chipBox.modelData
                        textFormat: Text.PlainText
                        font: Theme.rounded(9, Font.Bold)
                        color: Theme.ink
                    }
                }
            }
        }
        Rectangle { implicitHeight: 1; color: Theme.stroke; Layout.fillWidth: true }
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Symbol { name: "lock.shield.fill"; tint: Theme.mutedInk; size: 9 }
            Text {
                text: qsTr("No match data sent")
                textFormat: Text.PlainText
                font: Theme.rounded(9, Font.Bold)
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
            WalletButton {
                objectName: "offerReview"
                text: qsTr("Review privately")
                textColor: Theme.white
                fillColor: Theme.ink
                strokeColor: "transparent"
                cornerRadius: 8
                onClicked: card.reviewRequested()
            }
        }
    }
}

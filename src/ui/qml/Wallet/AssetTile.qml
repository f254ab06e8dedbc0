import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One balance line of a wallet's last read: badge, name, amount (masked while balances are
// hidden), and a "Raw chain units" flag when the token's metadata could not be read.
Item {
    id: tile
    required property var asset
    required property bool hidesBalances
    readonly property color assetColor: WalletRules.assetColor(asset.symbol, Theme.accent)

    objectName: "assetTile." + asset.id
    implicitHeight: row.implicitHeight + 24
    Accessible.role: Accessible.StaticText
    Accessible.name: asset.name + ", " + amount.text + " " + unit.text

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: Theme.withOpacity(Theme.secondary, 0.43)
        border.color: Qt.rgba(1, 1, 1, 0.75)
        border.width: 1
    }
    RowLayout {
        id: row
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 12
        Rectangle {
            implicitWidth: 42
            implicitHeight: 42
            radius: 21
            gradient: Gradient {
                GradientStop { position: 0; color: tile.assetColor }
                GradientStop { position: 1; color: Theme.withOpacity(tile.assetColor, 0.68) }
            }
            Text {
                anchors.centerIn: parent
                text: WalletRules.badgeText(tile.asset.symbol)
                textFormat: Text.PlainText
                font.family: Theme.roundedFamily
                font.pixelSize: WalletRules.badgeFontSize(tile.asset.symbol)
                font.weight: Font.Black
                color: Theme.white
            }
        }
        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            Layout.minimumWidth: 40
            Text {
                objectName: "assetName"
                text: tile.asset.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.rounded(12, Font.Bold)
                color: Theme.ink
                Layout.fillWidth: true
            }
            Text {
                text: WalletRules.assetKindLine(tile.asset)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.rounded(9, Font.Bold)
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
        }
        ColumnLayout {
            spacing: 3
            Layout.leftMargin: 10
            Layout.maximumWidth: tile.width * 0.55
            Text {
                id: amount
                objectName: "assetAmount"
                text: WalletRules.assetAmount(tile.asset, tile.hidesBalances)
                textFormat: Text.PlainText
                font: Theme.rounded(16, Font.Bold)
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 11
                elide: Text.ElideRight
                color: Theme.ink
                horizontalAlignment: Text.AlignRight
                Layout.alignment: Qt.AlignRight
                Layout.maximumWidth: tile.width * 0.55
            }
            Text {
                id: unit
                objectName: "assetUnit"
                text: WalletRules.assetUnitLine(tile.asset, tile.hidesBalances)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.roundedFamily
                font.pixelSize: 9
                font.weight: Font.Black
                color: Theme.mutedInk
                Layout.alignment: Qt.AlignRight
            }
        }
    }
    Rectangle {
        objectName: "assetRawUnits"
        visible: !tile.asset.metadataResolved
        x: 10
        y: tile.height - height + 10
        implicitWidth: rawRow.implicitWidth + 16
        implicitHeight: rawRow.implicitHeight + 8
        radius: height / 2
        color: Theme.white
        Accessible.role: Accessible.StaticText
        Accessible.name: qsTr("Raw chain units")
        RowLayout {
            id: rawRow
            anchors.centerIn: parent
            spacing: 4
            Symbol { name: "exclamationmark.triangle.fill"; tint: Qt.rgba(1, 0.58, 0, 1); size: 9 }
            Text {
                text: qsTr("Raw chain units")
                textFormat: Text.PlainText
                font: Theme.rounded(8, Font.Bold)
                color: Qt.rgba(1, 0.58, 0, 1)
            }
        }
    }
}

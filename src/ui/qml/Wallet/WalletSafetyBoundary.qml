import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// The fixed card that closes the Wallet page: four promises of what the wallet view never does.
FrostedCard {
    id: card
    objectName: "walletSafetyBoundary"
    implicitHeight: column.implicitHeight + padding * 2
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Safe by design")

    // A plain column, not a layout: a grid inside a layout keeps the column count it had when
    // the layout gave it its width, and a count changed by that width is never laid out.
    Column {
        id: column
        width: parent.width
        spacing: 15
        RowLayout {
            spacing: 10
            Symbol { name: "checkmark.shield.fill"; tint: Theme.systemGreen; size: 20 }
            Text {
                objectName: "walletSafetyTitle"
                text: qsTr("Safe by design")
                textFormat: Text.PlainText
                font: Theme.sectionTitle
                color: Theme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        GridLayout {
            objectName: "walletSafetyItems"
            width: column.width
            columns: Math.max(1, Math.floor((column.width + 14) / 344))
            columnSpacing: 14
            rowSpacing: 14
            Repeater {
                model: WalletRules.safetyItems()
                RowLayout {
                    id: safetyItem
                    required property var modelData
                    required property int index
                    objectName: "walletSafetyItem." + safetyItem.index
                    spacing: 10
                    Accessible.role: Accessible.StaticText
                    Accessible.name: safetyItem.modelData.title + ". " + safetyItem.modelData.detail
                    Layout.fillWidth: true
                    Layout.preferredWidth: 330
                    Layout.alignment: Qt.AlignTop
                    Rectangle {
                        implicitWidth: 31
                        implicitHeight: 31
                        radius: 15.5
                        color: Theme.withOpacity(Theme.accentSoft, 0.38)
                        Layout.alignment: Qt.AlignTop
                        Symbol { anchors.centerIn: parent; name: safetyItem.modelData.symbol; tint: Theme.accent; size: 14 }
                    }
                    ColumnLayout {
                        spacing: 3
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        Text {
                            text: safetyItem.modelData.title
                            textFormat: Text.PlainText
                            font: Theme.rounded(12, Font.Bold)
                            color: Theme.ink
                        }
                        Text {
                            text: safetyItem.modelData.detail
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Theme.rounded(11, Font.Medium)
                            color: Theme.mutedInk
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// The maker's optional web apps; a button only asks, the sheet opens the browser.
FrostedCard {
    id: card
    signal chosen(var app)

    objectName: "models.webApps"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Symbol { name: "arrow.up.right.square"; tint: Theme.ink; size: 18 }
            StateText {
                text: "Optional Velmora apps"
                font: Theme.sectionTitle
                color: Theme.ink
                Layout.fillWidth: true
            }
        }
        StateText {
            text: "Continue in your browser whenever you want. These shortcuts do not connect accounts or sync Local data, and they are not needed for local chat."
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        Flow {
            spacing: 12
            Layout.fillWidth: true
            Repeater {
                model: ModelsPageRules.webApps()
                ModelButton {
                    required property var modelData
                    objectName: "local.web." + modelData.id
                    primary: false
                    symbol: modelData.symbol
                    text: "Open " + modelData.title + "\u2026"
                    verticalPadding: 8
                    onClicked: card.chosen(modelData)
                }
            }
        }
    }
}

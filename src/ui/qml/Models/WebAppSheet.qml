import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Asks before a web app opens in the browser; closing it in any way opens nothing.
Popup {
    id: sheet
    required property AppModel appModel
    property var app: null

    objectName: "models.webAppSheet"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    width: Math.min(500, (parent ? parent.width : 500) - 40)
    padding: 24
    background: Rectangle {
        radius: 24
        color: Theme.card
        border.color: Theme.stroke
    }

    contentItem: ColumnLayout {
        spacing: 18
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.app ? "Open Velmora " + sheet.app.title : ""
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Symbol { name: sheet.app ? sheet.app.symbol : ""; tint: Theme.ink; size: 22 }
            StateText {
                objectName: "models.webAppSheet.title"
                text: sheet.app ? "Open Velmora " + sheet.app.title : ""
                font: Theme.rounded(22, Font.Bold)
                color: Theme.ink
                Layout.fillWidth: true
            }
        }
        StateText {
            text: sheet.app ? ModelsPageRules.webAppSheetBody(sheet.app.url) : ""
            font: Theme.uiBody
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            text: "Local does not attach your chats, vault, model prompts or account tokens to this link. This shortcut does not connect or sync an account. Review any sharing request on the website before continuing."
            font: Theme.uiBody
            Layout.fillWidth: true
        }
        Flow {
            spacing: 12
            Layout.fillWidth: true
            ModelButton {
                objectName: "models.webAppSheet.open"
                text: sheet.app ? "Open " + sheet.app.title + " in browser" : ""
                onClicked: {
                    sheet.appModel.models.openWebPage(sheet.app.url)
                    sheet.close()
                }
            }
            ModelButton {
                objectName: "models.webAppSheet.stay"
                primary: false
                text: "Stay in Local"
                onClicked: sheet.close()
            }
        }
    }
    onClosed: app = null
}

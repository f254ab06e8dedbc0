import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// Shown in every window when the application starts without a workspace.
Rectangle {
    id: view
    signal quitRequested()

    color: Theme.backgroundTop
    objectName: "safeStartView"

    ColumnLayout {
        id: column
        x: 30
        y: 30
        width: Math.max(280 - 60, Math.min(540, view.width) - 60)
        spacing: 18

        RowLayout {
            objectName: "local.safe-start"
            Accessible.name: qsTr("Local safe start")
            Accessible.role: Accessible.StaticText
            spacing: 10
            Symbol {
                name: "checkmark.shield"
                tint: Theme.ink
                size: 24
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: qsTr("Local safe start")
                textFormat: Text.PlainText
                font: Theme.rounded(22, Font.Bold)
                color: Theme.ink
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "safeStartExplanation"
            text: qsTr("This checks the app shell without opening your saved account, chats, vault or model services.")
            textFormat: Text.PlainText
            font: Theme.uiBody
            color: Theme.ink
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("No sync, imports, downloads, model runs or update checks are started here. Safe start does not change your settings or saved data.")
            textFormat: Text.PlainText
            font: Theme.uiBody
            color: Theme.mutedInk
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("To use Local normally, quit and launch it without --local-safe-start.")
            textFormat: Text.PlainText
            font: Theme.rounded(15)
            color: Theme.ink
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        TextButton {
            objectName: "safeStartQuit"
            text: qsTr("Quit safe start")
            onClicked: view.quitRequested()
        }
    }
    Shortcut {
        sequence: StandardKey.Quit
        onActivated: view.quitRequested()
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// Shown instead of the workspace when another copy of the program holds the data folder and
// could not be asked to come forward: this copy opens and saves nothing.
Rectangle {
    id: view
    signal quitRequested()

    color: Theme.backgroundTop
    objectName: "dataFolderInUseView"

    ColumnLayout {
        x: 30
        y: 30
        width: Math.max(280 - 60, Math.min(540, view.width) - 60)
        spacing: 18

        RowLayout {
            spacing: 10
            Symbol {
                name: "lock.shield.fill"
                tint: Theme.accent
                size: 24
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "dataFolderInUseTitle"
                text: qsTr("Velmora Local is already open")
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
            text: qsTr("Another copy is using your saved chats, people and vault, but it did not answer. This one opened nothing and saves nothing, so neither can overwrite the other's work.")
            textFormat: Text.PlainText
            font: Theme.uiBody
            color: Theme.ink
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("Quit this copy and use the one that is open. If it does not come up, quit it and start Velmora Local again.")
            textFormat: Text.PlainText
            font: Theme.uiBody
            color: Theme.mutedInk
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        TextButton {
            objectName: "dataFolderInUseQuit"
            text: qsTr("Quit")
            onClicked: view.quitRequested()
        }
    }
    Shortcut {
        sequence: StandardKey.Quit
        onActivated: view.quitRequested()
    }
}

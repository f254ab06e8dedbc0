import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// A confirmation with one destructive action and "Cancel"; Escape and Cancel confirm nothing.
Popup {
    id: dialog
    property string title
    property string message
    property string actionText
    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 40 : 440)
    modal: true
    focus: true
    padding: 22
    closePolicy: Popup.CloseOnEscape
    onOpened: cancelButton.forceActiveFocus()

    background: Rectangle {
        radius: 16
        color: Theme.card
        border.width: 1
        border.color: Theme.stroke
    }
    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title
        Text {
            objectName: dialog.objectName + ".title"
            text: dialog.title
            textFormat: Text.PlainText
            font: Theme.rounded(16, Font.Bold)
            color: Theme.ink
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            text: dialog.message
            textFormat: Text.PlainText
            font: Theme.rounded(12, Font.Medium)
            color: Theme.mutedInk
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            spacing: 10
            Layout.alignment: Qt.AlignRight
            CompanionButton {
                id: cancelButton
                objectName: dialog.objectName + ".cancel"
                text: "Cancel"
                kind: "bordered"
                onClicked: dialog.close()
            }
            CompanionButton {
                objectName: dialog.objectName + ".confirm"
                text: dialog.actionText
                kind: "prominent"
                onClicked: {
                    dialog.confirmed()
                    dialog.close()
                }
            }
        }
    }
}

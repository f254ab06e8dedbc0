import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// The application's one message box: a title, a message, optional content of the caller's and
// one or two buttons. The default button holds the keyboard when it opens, so Return presses
// it; Escape (or closing it any other way than accepting) cancels.
Popup {
    id: dialog
    property string title
    property string message
    property string acceptText: "OK"
    // Empty: the dialog only informs and has the one button.
    property string rejectText: ""
    // A third choice on the left (such as opening the settings); choosing it closes the dialog.
    property string alternateText: ""
    // The accepting action destroys something; the default button is then the cancel one.
    property bool destructive: false
    // A dialog whose answer is checked (a password) stays open when accepted; its owner closes it.
    property bool closesOnAccept: true
    default property alias content: extra.data
    // Pressed by the caller's own controls inside the content.
    readonly property DialogButton defaultButton: destructive && rejectButton.visible ? rejectButton : acceptButton
    signal accepted()
    signal rejected()
    signal alternateChosen()

    property bool acceptedNow: false

    function accept() {
        if (!closesOnAccept) {
            accepted()
            return
        }
        acceptedNow = true
        close()
    }
    function reject() {
        close()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 40 : 440)
    modal: true
    focus: true
    padding: 22
    closePolicy: Popup.CloseOnEscape
    onOpened: {
        acceptedNow = false
        defaultButton.forceActiveFocus()
    }
    onClosed: {
        if (acceptedNow)
            accepted()
        else
            rejected()
        acceptedNow = false
    }

    background: Rectangle {
        radius: 18
        color: Theme.card
        border.width: 1
        border.color: Theme.stroke
    }
    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title
        Accessible.description: dialog.message
        Keys.onReturnPressed: dialog.defaultButton.clicked()
        Keys.onEnterPressed: dialog.defaultButton.clicked()
        Text {
            objectName: dialog.objectName + ".title"
            visible: text.length > 0
            text: dialog.title
            textFormat: Text.PlainText
            font: Theme.rounded(17, Font.Bold)
            color: Theme.ink
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: dialog.objectName + ".message"
            visible: text.length > 0
            text: dialog.message
            textFormat: Text.PlainText
            font: Theme.rounded(13, Font.Medium)
            color: Theme.mutedInk
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ColumnLayout {
            id: extra
            visible: children.length > 0
            spacing: 8
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Layout.topMargin: 4
            DialogButton {
                objectName: dialog.objectName + ".alternate"
                visible: dialog.alternateText.length > 0
                text: dialog.alternateText
                onClicked: {
                    dialog.alternateChosen()
                    dialog.reject()
                }
            }
            Item {
                Layout.fillWidth: true
            }
            DialogButton {
                id: rejectButton
                objectName: dialog.objectName + ".reject"
                visible: dialog.rejectText.length > 0
                text: dialog.rejectText
                prominent: dialog.destructive
                onClicked: dialog.reject()
            }
            DialogButton {
                id: acceptButton
                objectName: dialog.objectName + ".accept"
                text: dialog.acceptText
                prominent: !dialog.destructive
                destructive: dialog.destructive
                onClicked: dialog.accept()
            }
        }
    }
}

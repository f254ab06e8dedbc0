import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The password asked for while the workspace is open (switching the app lock on): the lock
// gate asks only while it stands in for the workspace. A wrong password keeps the dialog open
// with the lock's sentence under the field; Cancel leaves the lock off.
AppDialog {
    id: dialog
    required property AppLock appLock
    property PasswordPrompt passwordPrompt: null
    readonly property bool asking: passwordPrompt !== null && appLock.isConfirmingOwner && appLock.isUnlocked
    // The authenticator waits for an answer now (not while it checks the last one).
    readonly property bool waiting: passwordPrompt !== null && passwordPrompt.waiting

    objectName: "lockPasswordDialog"
    title: "Turn on the app lock"
    message: passwordPrompt !== null ? passwordPrompt.reason : ""
    acceptText: "Turn On"
    rejectText: "Cancel"
    closesOnAccept: false
    // Cancelled while a password was being checked: the answer to the next question.
    property bool cancelWanted: false

    onAskingChanged: {
        if (asking) {
            cancelWanted = false
            field.text = ""
            open()
        } else {
            close()
        }
    }
    onOpened: field.forceActiveFocus()
    onWaitingChanged: {
        if (waiting && cancelWanted) {
            cancelWanted = false
            passwordPrompt.cancel()
        } else if (waiting && opened) {
            field.forceActiveFocus()
        }
    }
    onAccepted: {
        if (!waiting)
            return
        const password = field.text
        field.text = ""
        passwordPrompt.submit(password)
    }
    onRejected: {
        field.text = ""
        if (!asking)
            return
        if (waiting)
            passwordPrompt.cancel()
        else
            cancelWanted = true
    }

    // Named for a screen reader by the group around it: this Qt hides a password field's own name.
    ColumnLayout {
        objectName: "lockPasswordGroup"
        Accessible.role: Accessible.Grouping
        Accessible.name: qsTr("Computer login password")
        spacing: 8
        Layout.fillWidth: true
        TextField {
            id: field
            objectName: "lockPasswordField"
            echoMode: TextInput.Password
            placeholderText: qsTr("Your computer's login password")
            Accessible.role: Accessible.EditableText
            Accessible.name: qsTr("Computer login password")
            Accessible.description: placeholderText
            Accessible.passwordEdit: true
            enabled: dialog.waiting
            font: Theme.uiBody
            color: Theme.ink
            leftPadding: 12
            rightPadding: 12
            Layout.fillWidth: true
            background: Rectangle {
                radius: 12
                color: "white"
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? Theme.withOpacity(Theme.accent, 0.55) : Theme.composerStroke
            }
            onAccepted: dialog.accept()
        }
        Text {
            objectName: "lockPasswordError"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: text.length > 0
            text: dialog.appLock.lastErrorMessage
            textFormat: Text.PlainText
            font: Theme.uiSmall
            color: Theme.clay
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}

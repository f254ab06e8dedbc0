import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The password asked for while the workspace is open (switching the app lock on): the lock
// gate asks only while it stands in for the workspace. Cancel leaves the lock off.
AppDialog {
    id: dialog
    required property AppLock appLock
    property PasswordPrompt passwordPrompt: null
    readonly property bool asking: passwordPrompt !== null && passwordPrompt.waiting && appLock.isUnlocked
    property bool answered: false

    objectName: "lockPasswordDialog"
    title: "Turn on the app lock"
    message: passwordPrompt !== null ? passwordPrompt.reason : ""
    acceptText: "Turn On"
    rejectText: "Cancel"
    onAskingChanged: {
        if (asking) {
            answered = false
            field.text = ""
            open()
        } else {
            close()
        }
    }
    onOpened: field.forceActiveFocus()
    onAccepted: {
        answered = true
        const password = field.text
        field.text = ""
        passwordPrompt.submit(password)
    }
    onRejected: {
        field.text = ""
        if (!answered && asking)
            passwordPrompt.cancel()
    }

    TextField {
        id: field
        objectName: "lockPasswordField"
        echoMode: TextInput.Password
        placeholderText: qsTr("Your account password")
        Accessible.role: Accessible.EditableText
        Accessible.name: qsTr("Account password")
        Accessible.passwordEdit: true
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
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// Stands in for the private workspace while the app lock holds it closed.
Item {
    id: gate
    property bool isRequestingUnlock: false
    property string errorMessage: ""
    // The device authenticator's question for the computer's login password, when one is waiting.
    property PasswordPrompt passwordPrompt: null
    readonly property bool askingPassword: passwordPrompt !== null && passwordPrompt.waiting
    // From submitting the password until the authenticator answers or asks again.
    property bool checkingPassword: false
    readonly property bool busy: isRequestingUnlock && (!askingPassword || checkingPassword)
    signal unlock()

    // A password typed while no question waits (after a wrong one, say) is handed over as soon
    // as the authenticator asks.
    property string pendingPassword: ""

    onAskingPasswordChanged: {
        checkingPassword = false
        if (askingPassword && pendingPassword.length > 0) {
            const password = pendingPassword
            pendingPassword = ""
            checkingPassword = true
            passwordPrompt.submit(password)
        }
    }
    onIsRequestingUnlockChanged: if (!isRequestingUnlock) checkingPassword = false

    function submit() {
        const password = passwordField.text
        passwordField.text = ""
        if (askingPassword) {
            checkingPassword = true
            passwordPrompt.submit(password)
        } else {
            pendingPassword = password
            unlock()
        }
    }

    function keepLocked() {
        passwordField.text = ""
        pendingPassword = ""
        if (askingPassword)
            passwordPrompt.cancel()
    }

    objectName: "localAppLockGate"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(520, gate.width) - 68
        spacing: 18

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 76
            implicitHeight: 76
            radius: 38
            color: Theme.withOpacity(Theme.accentSoft, 0.58)
            Symbol {
                anchors.centerIn: parent
                name: "lock.shield.fill"
                tint: Theme.accent
                size: 40
            }
        }
        ColumnLayout {
            spacing: 7
            Layout.fillWidth: true
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "lockGateTitle"
                text: "Tolva is keeping this private"
                textFormat: Text.PlainText
                font: Theme.rounded(24, Font.Bold)
                color: Theme.ink
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "Unlock before showing chats, people, wallets, images, or personal context."
                textFormat: Text.PlainText
                font: Theme.uiBody
                color: Theme.mutedInk
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        // Named for a screen reader by the group around it: this Qt hides a password field's own name.
        Item {
            objectName: "lockGatePasswordGroup"
            visible: gate.passwordPrompt !== null
            Accessible.role: Accessible.Grouping
            Accessible.name: qsTr("Computer login password")
            implicitWidth: passwordField.implicitWidth
            implicitHeight: passwordField.implicitHeight
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 280
            TextField {
                id: passwordField
                objectName: "lockGatePassword"
                visible: gate.passwordPrompt !== null
                echoMode: TextInput.Password
                placeholderText: qsTr("Your computer's login password")
                placeholderTextColor: Theme.withOpacity(Theme.mutedInk, 0.8)
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("Computer login password")
                Accessible.description: placeholderText
                Accessible.passwordEdit: true
                enabled: !gate.checkingPassword
                font: Theme.uiBody
                color: Theme.ink
                leftPadding: 14
                rightPadding: 14
                topPadding: 10
                bottomPadding: 10
                anchors.fill: parent
                // The card's own field: a soft accent outline when focused, not the style's blue ring.
                background: Rectangle {
                    radius: 14
                    color: "white"
                    border.width: passwordField.activeFocus ? 2 : 1
                    border.color: passwordField.activeFocus ? Theme.withOpacity(Theme.accent, 0.55) : Theme.composerStroke
                }
                onVisibleChanged: if (visible) forceActiveFocus()
                Component.onCompleted: if (visible) forceActiveFocus()
                onAccepted: gate.submit()
            }
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "lockGateError"
            visible: gate.errorMessage.length > 0
            text: gate.errorMessage
            textFormat: Text.PlainText
            font: Theme.uiSmall
            color: Theme.mutedInk
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        PressButton {
            id: unlockButton
            objectName: "lockGateUnlockButton"
            readonly property bool busy: gate.busy
            Accessible.name: busy ? "Unlocking…" : "Unlock Tolva"
            enabled: !busy
            Layout.alignment: Qt.AlignHCenter
            onClicked: gate.submit()
            implicitWidth: unlockLabel.implicitWidth + 44
            implicitHeight: unlockLabel.implicitHeight + 26
            background: Rectangle {
                radius: height / 2
                color: Theme.brandFill
                opacity: unlockButton.enabled ? 1 : 0.7
            }
            contentItem: Item {
                RowLayout {
                    id: unlockLabel
                    anchors.centerIn: parent
                    spacing: 9
                    BusyIndicator {
                        visible: unlockButton.busy
                        running: visible
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                    }
                    Symbol {
                        visible: !unlockButton.busy
                        name: "lock.open.fill"
                        tint: Theme.white
                        size: 18
                    }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        objectName: "lockGateUnlockLabel"
                        text: unlockButton.busy ? "Unlocking…" : "Unlock Tolva"
                        textFormat: Text.PlainText
                        font: Theme.rounded(16, Font.Bold)
                        color: Theme.white
                    }
                }
            }
        }
        LinkButton {
            objectName: "lockGateKeepLocked"
            visible: gate.passwordPrompt !== null
            enabled: !gate.checkingPassword
            text: qsTr("Keep locked")
            Layout.alignment: Qt.AlignHCenter
            onClicked: gate.keepLocked()
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The six-digit code. Whatever is typed or pasted keeps only its first six digits, shown as
// typed so the user can check it against the text message; the input method is told not to
// keep it. Return verifies once the form allows it.
ColumnLayout {
    id: field
    required property AppModel appModel
    readonly property alias entry: entry

    spacing: 8

    AuthFieldLabel {
        text: "Verification code"
    }
    AuthTextEntry {
        id: entry
        objectName: "authCodeField"
        label: "Verification code"
        value: field.appModel.verificationCode
        onEdited: text => field.appModel.verificationCode = SignInRules.normalizedCode(text)
        placeholderText: "123456"
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
        font: Theme.rounded(Theme.uiBody.pixelSize, Font.Bold)
        onAccepted: if (field.appModel.account.canVerifyCode) field.appModel.account.verifyCode()
        Layout.fillWidth: true
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The form's card: its head, then by stage the mode picker, the sign-up fields and the
// phone number, or the code and the consent; the notice; and the buttons.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property bool verifyStage: appModel.account.verifyStage
    readonly property bool createAccount: appModel.account.createAccountMode

    // Gives the keyboard to the entry the rules name ("phone", "code" or "name").
    function focusEntry(field) {
        const entry = field === "code" ? codeField.entry : field === "name" ? signupFields.nameEntry : phoneField.entry
        entry.forceActiveFocus()
    }

    objectName: "authCard"

    ColumnLayout {
        width: parent.width
        spacing: 18

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: 34
                implicitHeight: 34
                radius: 17
                color: Theme.withOpacity(Theme.accentSoft, 0.72)
                Layout.alignment: Qt.AlignTop
                Symbol {
                    objectName: "authStageSymbol"
                    property string symbolName: SignInRules.stageSymbol(card.verifyStage)
                    anchors.centerIn: parent
                    name: symbolName
                    tint: Theme.accent
                    size: 18
                }
            }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                Text {
                    objectName: "authCardTitle"
                    text: SignInRules.cardTitle(card.verifyStage, card.createAccount)
                    textFormat: Text.PlainText
                    font: Theme.sectionTitle
                    color: Theme.ink
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "authCardSubtitle"
                    text: SignInRules.cardSubtitle(card.verifyStage, card.createAccount,
                                                   card.appModel.lastSentPhoneNumber ?? "", card.appModel.phoneNumber)
                    textFormat: Text.PlainText
                    font: Theme.rounded(Theme.uiSmall.pixelSize, Font.Normal)
                    color: Theme.mutedInk
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Layout.fillWidth: true
                }
            }
        }

        AuthModePicker {
            visible: !card.verifyStage
            appModel: card.appModel
            Layout.fillWidth: true
        }
        SignupFields {
            id: signupFields
            objectName: "authSignupFields"
            visible: !card.verifyStage && card.createAccount
            appModel: card.appModel
            Layout.fillWidth: true
        }
        PhoneField {
            id: phoneField
            visible: !card.verifyStage
            appModel: card.appModel
            Layout.fillWidth: true
        }
        CodeField {
            id: codeField
            visible: card.verifyStage
            appModel: card.appModel
            Layout.fillWidth: true
        }
        AuthNoticeRow {
            appModel: card.appModel
            Layout.fillWidth: true
        }
        ConsentRow {
            visible: card.verifyStage
            appModel: card.appModel
            Layout.fillWidth: true
        }

        ColumnLayout {
            spacing: 10
            Layout.fillWidth: true
            AuthPrimaryButton {
                objectName: "authPrimaryButton"
                text: SignInRules.primaryButtonTitle(card.verifyStage, card.createAccount)
                symbol: SignInRules.primaryButtonSymbol(card.verifyStage)
                busy: card.verifyStage ? card.appModel.isVerifyingCode : card.appModel.isSendingCode
                isEnabled: card.verifyStage ? card.appModel.account.canVerifyCode : card.appModel.account.canSendCode
                onClicked: card.verifyStage ? card.appModel.account.verifyCode() : card.appModel.account.sendCode()
                Layout.fillWidth: true
            }
            AuthButton {
                objectName: "authResendButton"
                visible: card.verifyStage
                text: SignInRules.resendLabel(card.appModel.isSendingCode, card.appModel.account.resendSecondsRemaining)
                symbol: "arrow.clockwise"
                enabled: card.appModel.account.canResendCode && !card.appModel.isSendingCode
                textColor: card.appModel.account.canResendCode ? Theme.accent : Theme.mutedInk
                verticalPadding: 13
                onClicked: card.appModel.account.resendCode()
                Layout.fillWidth: true
            }
            AuthButton {
                objectName: "authDifferentPhoneButton"
                visible: card.verifyStage
                text: "Use a different phone"
                symbol: "arrow.uturn.left"
                verticalPadding: 13
                onClicked: card.appModel.account.resetAuthFlow()
                Layout.fillWidth: true
            }
        }
    }
}

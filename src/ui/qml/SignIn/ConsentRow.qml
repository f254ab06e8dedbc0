import QtQuick
import QtQuick.Controls
import Velmora.App
import Velmora.Ui

// The user's own consent to the two policies that the verification declares. It starts
// unticked and only the user ticks it; verifying waits for it.
CheckBox {
    id: consent
    required property AppModel appModel

    objectName: "authConsent"
    text: "I accept the privacy policy and the AI data policy."
    checked: appModel.account.policiesAccepted
    onToggled: appModel.account.policiesAccepted = checked
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Keys.onReturnPressed: toggle(), toggled()
    Keys.onEnterPressed: toggle(), toggled()
    font: Theme.uiSmall
    contentItem: Text {
        leftPadding: consent.indicator.width + consent.spacing
        text: consent.text
        textFormat: Text.PlainText
        font: consent.font
        color: Theme.ink
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }
}

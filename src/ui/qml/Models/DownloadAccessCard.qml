import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The one place to paste, replace or clear the model hub's read token, for the official
// gated models only; the recommended models need none.
FrostedCard {
    id: card
    required property AppModel appModel
    property bool expanded: false
    property bool isEditingToken: false
    property bool showsGatedSetup: false
    readonly property bool hasToken: appModel.hasHuggingFaceAccessToken
    readonly property bool showsField: !hasToken || isEditingToken
    signal setUpRequested()
    signal replaceRequested()
    // Empties the field and closes the setup: after a save, Cancel, Hide setup or Clear.
    signal dismissed()

    objectName: "models.accessCard"
    onDismissed: tokenField.text = ""
    implicitHeight: column.implicitHeight + padding * 2

    function save() {
        appModel.models.saveHuggingFaceAccessToken(tokenField.text)
        // A refused token stays in the field with the controller's message, to be corrected.
        if (appModel.errorMessage.length === 0)
            card.dismissed()
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            StateText {
                text: "Official Gemma account path"
                font: Theme.sectionTitle
                color: Theme.ink
                Layout.fillWidth: true
            }
            StateText {
                objectName: "models.access.headline"
                text: ModelsPageRules.accessHeadline(card.hasToken)
                font: Theme.rounded(12, Font.Bold)
                color: Theme.accent
                Layout.fillWidth: true
            }
        }
        ColumnLayout {
            visible: card.expanded
            spacing: 8
            Layout.fillWidth: true
            SetupStep {
                number: "1"
                title: "Use the simple lane first"
                detail: "Qwen3, Qwen2.5, and Gemma 4 E2B download directly with no Hugging Face account."
                Layout.fillWidth: true
            }
            SetupStep {
                number: "2"
                title: "Only for official Gemma 3/3n"
                detail: LinuxWording.text("Create or sign into Hugging Face, then approve the Gemma repo in Safari.")
                Layout.fillWidth: true
            }
            SetupStep {
                number: "3"
                title: "Paste one read token"
                detail: ModelsPageRules.tokenStepDetail(card.appModel.models.accessTokenPrefix)
                Layout.fillWidth: true
            }
            Flow {
                visible: card.hasToken
                spacing: 10
                Layout.fillWidth: true
                SmallBadge {
                    objectName: "models.access.approvedCount"
                    text: card.appModel.models.approvedOfficialModelCount + " approved"
                }
                TextActionButton {
                    objectName: "models.access.check"
                    text: "Check official model access"
                    onClicked: card.appModel.models.refreshOfficialModelAccess(true)
                }
            }
            Flow {
                spacing: 12
                Layout.fillWidth: true
                ModelButton {
                    objectName: "models.access.approve"
                    primary: false
                    symbol: "checkmark.seal.fill"
                    text: "Approve Gemma 3n"
                    onClicked: card.appModel.models.openWebPage(card.appModel.models.officialGemmaSourceURL)
                }
                ModelButton {
                    objectName: "models.access.createToken"
                    primary: false
                    symbol: "key.fill"
                    text: "Create read token"
                    onClicked: card.appModel.models.openWebPage(card.appModel.models.huggingFaceTokensURL)
                }
            }
            TextField {
                id: tokenField
                objectName: "models.access.tokenField"
                visible: card.showsField
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                placeholderText: "Paste Hugging Face token"
                font: Theme.uiBody
                leftPadding: 16
                rightPadding: 16
                topPadding: 14
                bottomPadding: 14
                Accessible.role: Accessible.EditableText
                Accessible.name: placeholderText
                Accessible.passwordEdit: true
                Layout.fillWidth: true
                background: Rectangle {
                    radius: 18
                    color: Qt.rgba(1, 1, 1, 0.88)
                    border.color: tokenField.activeFocus ? Theme.accent : Theme.stroke
                }
            }
            Flow {
                visible: card.showsField
                spacing: 12
                Layout.fillWidth: true
                ModelButton {
                    objectName: "models.access.paste"
                    primary: false
                    text: "Paste"
                    onClicked: {
                        const pasted = ModelsPageRules.clipboardText()
                        if (pasted.length > 0)
                            tokenField.text = card.appModel.models.normalizedToken(pasted)
                    }
                }
                ModelButton {
                    objectName: "models.access.save"
                    text: ModelsPageRules.saveTokenTitle(card.hasToken)
                    onClicked: card.save()
                }
                TextActionButton {
                    objectName: "models.access.dismiss"
                    readonly property string title: ModelsPageRules.dismissTokenTitle(card.hasToken, card.showsGatedSetup)
                    visible: title.length > 0
                    text: title
                    onClicked: card.dismissed()
                }
            }
            Flow {
                visible: !card.showsField
                spacing: 10
                Layout.fillWidth: true
                SmallBadge { text: "Token saved" }
                TextActionButton {
                    objectName: "models.access.replace"
                    text: "Replace"
                    onClicked: card.replaceRequested()
                }
                TextActionButton {
                    objectName: "models.access.clear"
                    text: "Clear"
                    onClicked: {
                        card.appModel.models.clearHuggingFaceAccessToken()
                        card.dismissed()
                    }
                }
            }
        }
        // Straight in the card's column: in a nested column this Qt missed the note's new
        // height once it wrapped, and left the button over the footnote.
        StateText {
            visible: !card.expanded
            text: "You do not need a Hugging Face account for the recommended downloads above."
            font: Theme.rounded(12, Font.DemiBold)
            Layout.fillWidth: true
        }
        ModelButton {
            objectName: "models.access.setUp"
            visible: !card.expanded
            primary: false
            text: "Set up official Gemma"
            onClicked: card.setUpRequested()
            Layout.topMargin: -2
        }
        StateText {
            objectName: "models.access.footnote"
            text: ModelsPageRules.accessFootnote(card.hasToken)
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
    }
}

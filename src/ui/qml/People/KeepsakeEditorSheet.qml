import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The keepsake editor: a draft of at most 600 characters, saved through the controller. The
// sheet closes once the keepsake is stored; a refused or failed save keeps it open with the
// draft and shows why.
Popup {
    id: sheet
    required property AppModel appModel
    // The person as projected when the editor opened, and the keepsake edited (null: a new one).
    property var person: ({})
    property var keepsake: null
    property string draft: ""
    property string editError: ""
    // A save was taken and its write has not ended yet: the draft stays as it is meanwhile.
    property bool saving: false

    objectName: "keepsakeEditorSheet"
    modal: true
    focus: true
    closePolicy: sheet.saving ? Popup.NoAutoClose : Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(510, (parent ? parent.width : 510) - 40)
    padding: 28
    background: Rectangle { radius: 20; color: Theme.backgroundTop; border.color: Theme.stroke }

    function openFor(person, keepsake) {
        sheet.person = person
        sheet.keepsake = keepsake
        sheet.draft = keepsake ? keepsake.text : ""
        editor.text = sheet.draft
        sheet.editError = ""
        sheet.saving = false
        sheet.open()
        editor.forceActiveFocus()
    }
    function save() {
        if (sheet.saving || !DossierRules.canSaveKeepsake(sheet.draft)) return
        sheet.saving = true
        const error = sheet.appModel.people.saveKeepsake(sheet.person.id, sheet.keepsake ? sheet.keepsake.id : "", sheet.draft)
        if (error.length > 0) {
            sheet.saving = false
            sheet.editError = error
        }
    }

    Connections {
        target: sheet.appModel.people
        function onKeepsakeSaveEnded(personID, stored, error) {
            if (!sheet.saving || personID !== sheet.person.id) return
            sheet.saving = false
            if (stored) {
                sheet.editError = ""
                sheet.close()
            } else {
                sheet.editError = error.length > 0 ? error : "Could not save this keepsake. Try again."
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 18
        Accessible.role: Accessible.Dialog
        Accessible.name: title.text
        Text {
            id: title
            Layout.fillWidth: true
            text: "A little thing about " + (sheet.person.name ?? "")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.serif(23, Font.DemiBold)
            color: Theme.ink
        }
        StateText {
            Layout.fillWidth: true
            text: "What do you appreciate? What moment would you like to keep? Write it in your own words."
            font: Theme.uiBody
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 130
            radius: 12
            color: Theme.white
            border.color: editor.activeFocus ? Theme.accent : Theme.stroke
            ScrollView {
                anchors.fill: parent
                anchors.margins: 10
                TextArea {
                    id: editor
                    objectName: "keepsakeEditorText"
                    text: sheet.draft
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    readOnly: sheet.saving
                    font.pixelSize: 15
                    color: Theme.ink
                    background: null
                    padding: 0
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Your keepsake"
                    onTextChanged: {
                        const limited = DossierRules.limitedKeepsakeDraft(text)
                        if (limited !== text) text = limited
                        sheet.draft = text
                    }
                    Keys.onReturnPressed: event => {
                        if (event.modifiers & Qt.ControlModifier) sheet.save()
                        else event.accepted = false
                    }
                }
            }
        }
        StateText {
            objectName: "keepsakeCounter"
            Layout.fillWidth: true
            text: DossierRules.keepsakeCounter(sheet.draft)
            font: Theme.rounded(11, Font.Medium)
        }
        StateText {
            objectName: "keepsakeEditError"
            visible: sheet.editError.length > 0
            Layout.fillWidth: true
            text: LinuxWording.text(sheet.editError)
            color: "red"
            font: Theme.uiSmall
        }
        RowLayout {
            Layout.fillWidth: true
            ModelButton {
                objectName: "keepsakeCancel"
                primary: false
                text: "Cancel"
                enabled: !sheet.saving
                onClicked: sheet.close()
            }
            Item { Layout.fillWidth: true }
            ModelButton {
                objectName: "keepsakeSave"
                text: "Save keepsake"
                enabled: !sheet.saving && DossierRules.canSaveKeepsake(sheet.draft)
                onClicked: sheet.save()
            }
        }
    }
}

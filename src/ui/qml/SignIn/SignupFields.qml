import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The create-account inputs: name, birthday (month, day, year), work or role, and the note
// that dating preferences stay empty. Birthday entries keep digits only, two, two and four.
ColumnLayout {
    id: fields
    required property AppModel appModel
    readonly property alias nameEntry: nameEntry

    function birthdayEdited(setter, text) {
        setter(text)
        appModel.account.normalizeSignupBirthdayFields()
    }

    spacing: 14

    ColumnLayout {
        spacing: 8
        Layout.fillWidth: true
        AuthFieldLabel {
            text: "Name"
        }
        AuthTextEntry {
            id: nameEntry
            objectName: "authNameField"
            label: "Name"
            value: fields.appModel.signupDisplayName
            onEdited: text => fields.appModel.signupDisplayName = text
            placeholderText: "Your name"
            Layout.fillWidth: true
        }
    }
    ColumnLayout {
        spacing: 8
        Layout.fillWidth: true
        AuthFieldLabel {
            text: "Birthday"
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            AuthTextEntry {
                objectName: "authBirthdayMonth"
                label: "Birthday month"
                value: fields.appModel.signupBirthdayMonth
                onEdited: text => fields.birthdayEdited(t => fields.appModel.signupBirthdayMonth = t, text)
                placeholderText: "MM"
                horizontalAlignment: TextInput.AlignHCenter
                font: Theme.rounded(Theme.uiBody.pixelSize, Font.Bold)
                boxRadius: 16
                leftPadding: 6
                rightPadding: 6
                topPadding: 14
                bottomPadding: 14
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
            AuthTextEntry {
                objectName: "authBirthdayDay"
                label: "Birthday day"
                value: fields.appModel.signupBirthdayDay
                onEdited: text => fields.birthdayEdited(t => fields.appModel.signupBirthdayDay = t, text)
                placeholderText: "DD"
                horizontalAlignment: TextInput.AlignHCenter
                font: Theme.rounded(Theme.uiBody.pixelSize, Font.Bold)
                boxRadius: 16
                leftPadding: 6
                rightPadding: 6
                topPadding: 14
                bottomPadding: 14
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
            AuthTextEntry {
                objectName: "authBirthdayYear"
                label: "Birthday year"
                value: fields.appModel.signupBirthdayYear
                onEdited: text => fields.birthdayEdited(t => fields.appModel.signupBirthdayYear = t, text)
                placeholderText: "YYYY"
                horizontalAlignment: TextInput.AlignHCenter
                font: Theme.rounded(Theme.uiBody.pixelSize, Font.Bold)
                boxRadius: 16
                leftPadding: 6
                rightPadding: 6
                topPadding: 14
                bottomPadding: 14
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }
        Text {
            text: "18+ required. This does not turn on Discover or matchmaking."
            textFormat: Text.PlainText
            font: Theme.rounded(Theme.uiSmall.pixelSize, Font.Normal)
            color: Theme.mutedInk
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
        }
    }
    ColumnLayout {
        spacing: 8
        Layout.fillWidth: true
        AuthFieldLabel {
            text: "Work or role"
        }
        AuthTextEntry {
            objectName: "authOccupationField"
            label: "Work or role"
            value: fields.appModel.signupOccupation
            onEdited: text => fields.appModel.signupOccupation = text
            placeholderText: "Optional"
            Layout.fillWidth: true
        }
    }
    Rectangle {
        objectName: "authPreferencesNote"
        radius: 16
        color: Theme.withOpacity(Theme.accentSoft, 0.5)
        implicitHeight: note.implicitHeight + 24
        Accessible.role: Accessible.StaticText
        Accessible.name: noteText.text
        Layout.fillWidth: true
        RowLayout {
            id: note
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8
            Symbol {
                name: "heart.slash.fill"
                tint: Theme.accent
                size: 15
                Layout.alignment: Qt.AlignTop
            }
            Text {
                id: noteText
                text: "Dating preferences stay empty until you opt in from Velmora."
                textFormat: Text.PlainText
                font: Theme.uiSmall
                color: Theme.accent
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}

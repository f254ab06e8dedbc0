import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The phone number: the "+1" chip and the entry in one box, and under it the number as the
// code will go to it, updated with every keystroke. Return sends the code once the form allows it.
ColumnLayout {
    id: field
    required property AppModel appModel
    readonly property alias entry: entry

    spacing: 8

    AuthFieldLabel {
        text: "Phone number"
    }
    Rectangle {
        radius: 18
        color: Qt.rgba(1, 1, 1, 0.78)
        border.color: entry.activeFocus ? Theme.withOpacity(Theme.accent, 0.6) : Theme.stroke
        border.width: 1
        implicitHeight: row.implicitHeight + 24
        Layout.fillWidth: true
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
            Rectangle {
                implicitWidth: 42
                implicitHeight: 42
                radius: 21
                color: Qt.rgba(1, 1, 1, 0.86)
                border.color: Theme.stroke
                border.width: 1
                Accessible.ignored: true
                Text {
                    anchors.centerIn: parent
                    text: "+1"
                    textFormat: Text.PlainText
                    font: Theme.rounded(Theme.uiBody.pixelSize, Font.Bold)
                    color: Theme.ink
                }
            }
            AuthTextEntry {
                id: entry
                objectName: "authPhoneField"
                label: "Phone number"
                value: field.appModel.phoneNumber
                onEdited: text => field.appModel.phoneNumber = text
                onAccepted: if (field.appModel.account.canSendCode) field.appModel.account.sendCode()
                placeholderText: "201 555 0123"
                horizontalAlignment: TextInput.AlignLeft
                inputMethodHints: Qt.ImhNone
                boxPadding: 0
                background: Item {}
                Layout.fillWidth: true
            }
        }
    }
    Text {
        objectName: "authPhoneHint"
        text: SignInRules.phoneHint(field.appModel.phoneNumber)
        textFormat: Text.PlainText
        font: Theme.rounded(Theme.uiSmall.pixelSize, Font.Normal)
        color: Theme.mutedInk
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.fillWidth: true
    }
}

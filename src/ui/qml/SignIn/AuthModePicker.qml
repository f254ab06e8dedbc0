import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "Sign in" and "Create account" as two equal segments on one capsule; the current mode is
// filled. Pressing the other one switches the mode and starts the form over.
Rectangle {
    id: picker
    required property AppModel appModel
    readonly property bool createAccount: appModel.account.createAccountMode

    objectName: "authModePicker"
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.56)
    border.color: Theme.stroke
    border.width: 1
    implicitHeight: row.implicitHeight + 10
    Accessible.role: Accessible.PageTabList
    Accessible.name: "Sign in or create account"

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 5
        spacing: 6
        Repeater {
            model: [
                { id: "signIn", title: "Sign in", create: false },
                { id: "createAccount", title: "Create account", create: true }
            ]
            AuthButton {
                required property var modelData
                readonly property bool selected: modelData.create === picker.createAccount
                objectName: "authMode." + modelData.id
                text: modelData.title
                Accessible.role: Accessible.PageTab
                reportsChoice: true
                choiceActive: selected
                textColor: selected ? Theme.white : Theme.ink
                fillColor: selected ? Theme.brandFill : Qt.rgba(1, 1, 1, 0.72)
                strokeColor: selected ? "transparent" : Theme.stroke
                labelFont: Theme.rounded(Theme.uiSmall.pixelSize, Font.Bold)
                verticalPadding: 10
                onClicked: picker.appModel.account.chooseMode(modelData.create)
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }
    }
}

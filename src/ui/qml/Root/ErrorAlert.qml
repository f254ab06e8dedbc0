import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The application-wide error, shown until the user dismisses it.
Dialog {
    id: alert
    required property AppModel appModel

    objectName: "errorAlert"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 420
    // Escape reaches a popup only while it holds the focus.
    focus: true
    title: "Something went wrong"
    closePolicy: Popup.CloseOnEscape
    onClosed: appModel.errorMessage = ""

    function follow() {
        if ((appModel.errorMessage ?? "").length > 0)
            open()
        else
            close()
    }
    Component.onCompleted: follow()
    Connections {
        target: alert.appModel
        function onErrorMessageChanged() { alert.follow() }
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "errorAlertMessage"
        width: alert.availableWidth
        // Failures of this computer's files are worded for Linux; other messages pass unchanged.
        text: LinuxWording.text(alert.appModel.errorMessage ?? "")
        textFormat: Text.PlainText
        font: Theme.uiBody
        color: Theme.ink
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        TextButton {
            objectName: "errorAlertOpenSettings"
            visible: alert.appModel.localModelStorageBlock !== undefined && alert.appModel.localModelStorageBlock !== null
            text: "Open Settings"
            onClicked: {
                PlatformEnvironment.openSystemSettings()
                alert.close()
            }
        }
        TextButton {
            objectName: "errorAlertOK"
            text: "OK"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: alert.close()
        }
    }
}

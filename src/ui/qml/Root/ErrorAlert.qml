import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The application-wide error, shown until the user dismisses it. A download's failure is not
// repeated here: the model's row on the Models page shows it with Retry.
AppDialog {
    id: alert
    required property AppModel appModel
    readonly property string shownMessage: appModel.errorMessage ?? ""

    objectName: "errorAlert"
    title: "Something went wrong"
    // Failures of this computer's files are worded for Linux; other messages pass unchanged.
    message: LinuxWording.text(shownMessage)
    alternateText: appModel.localModelStorageBlock !== undefined && appModel.localModelStorageBlock !== null
                   ? "Open Settings" : ""
    onAlternateChosen: PlatformEnvironment.openSystemSettings()
    onClosed: appModel.errorMessage = ""

    function follow() {
        if (shownMessage.length === 0) {
            close()
        } else if (ViewRules.isShownByDownloadRow(shownMessage, appModel.models.downloadRows)) {
            appModel.errorMessage = ""
        } else {
            open()
        }
    }
    Component.onCompleted: follow()
    Connections {
        target: alert.appModel
        function onErrorMessageChanged() { alert.follow() }
    }
}

import QtQuick
import QtQuick.Controls
import Velmora.App
import Velmora.Ui

// The people screen's sheet of the Messages companion: a new companion screen (with a new
// controller) each time it opens; Escape or Done closes it.
Popup {
    id: sheet
    required property AppModel appModel
    property bool reduceMotion: DesktopPreferences.reduceMotion

    objectName: "messagesCompanionSheet"
    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: parent ? Math.min(parent.width - 24, 1480) : 1100
    height: parent ? Math.min(parent.height - 24, 960) : 720
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    visible: appModel.people.isShowingMessagesSource
    onClosed: appModel.people.isShowingMessagesSource = false

    background: Rectangle {
        radius: 18
        color: Theme.backgroundTop
        border.width: 1
        border.color: Theme.stroke
        clip: true
    }
    contentItem: Loader {
        active: sheet.visible
        Accessible.role: Accessible.Dialog
        Accessible.name: "Messages companion"
        sourceComponent: MessagesCompanionView {
            appModel: sheet.appModel
            reduceMotion: sheet.reduceMotion
            onCloseRequested: sheet.close()
        }
    }
}

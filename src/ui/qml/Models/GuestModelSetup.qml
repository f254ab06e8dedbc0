import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// A guest without a ready model: the recommended model's row, and that no account is needed.
ColumnLayout {
    id: setup
    required property AppModel appModel
    signal setUpRequested()

    objectName: "models.guestSetup"
    spacing: 16

    StateText {
        text: "Start with a local model"
        font: Theme.sectionTitle
        color: Theme.ink
        Layout.fillWidth: true
    }
    LocalChatModelRow {
        appModel: setup.appModel
        row: setup.appModel.models.recommendedModelRow
        Layout.fillWidth: true
        onSetUpRequested: setup.setUpRequested()
    }
    StateText {
        text: "The download needs internet. After that, Private Tolva replies on this device. No Velmora or Hugging Face account is needed for this model."
        font: Theme.uiSmall
        Layout.fillWidth: true
    }
    StateText {
        objectName: "models.guestSetup.storageBlock"
        readonly property var block: setup.appModel.localModelStorageBlock
        visible: block !== undefined && block !== null
        text: visible ? block.shortMessage : ""
        font: Theme.uiSmall
        color: Theme.accent
        Layout.fillWidth: true
    }
}

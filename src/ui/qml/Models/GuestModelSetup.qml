import QtQuick
import Velmora.App
import Velmora.Ui

// A guest without a ready model: the recommended model's row, and that no account is needed.
// A Column: it stacks by the row's real height, which a layout read stale while the page was hidden.
Column {
    id: setup
    required property AppModel appModel
    signal setUpRequested()

    objectName: "models.guestSetup"
    spacing: 16

    StateText {
        text: "Start with a local model"
        font: Theme.sectionTitle
        color: Theme.ink
        width: setup.width
    }
    LocalChatModelRow {
        appModel: setup.appModel
        row: setup.appModel.models.recommendedModelRow
        width: setup.width
        onSetUpRequested: setup.setUpRequested()
    }
    StateText {
        text: "The download needs internet. After that, Private Tolva replies on this device. No Velmora or Hugging Face account is needed for this model."
        font: Theme.uiSmall
        width: setup.width
    }
    StateText {
        objectName: "models.guestSetup.storageBlock"
        readonly property var block: setup.appModel.localModelStorageBlock
        visible: block !== undefined && block !== null
        text: visible ? block.shortMessage : ""
        font: Theme.uiSmall
        color: Theme.accent
        width: setup.width
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// A ready model: its name, whether its first reply check passed, the check and the private chat.
// A Column: it stacks by the buttons' real height, which a layout read stale while the page was hidden.
Column {
    id: setup
    required property AppModel appModel

    objectName: "models.installedSetup"
    spacing: 10

    RowLayout {
        spacing: 8
        width: setup.width
        Symbol { name: "checkmark.circle"; tint: Theme.ink; size: 18 }
        StateText {
            objectName: "models.installedSetup.name"
            text: setup.appModel.models.activeModelRow.displayName ?? ""
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
    }
    StateText {
        objectName: "models.installedSetup.caption"
        text: ModelsPageRules.installedSetupCaption(setup.appModel.models.hasVerifiedLocalReply)
        font: Theme.uiSmall
        width: setup.width
    }
    CheckButtons {
        appModel: setup.appModel
        quickStart: false
        width: setup.width
    }
}

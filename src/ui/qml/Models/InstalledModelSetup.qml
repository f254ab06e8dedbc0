import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// A ready model: its name, whether its first reply check passed, the check and the private chat.
ColumnLayout {
    id: setup
    required property AppModel appModel

    objectName: "models.installedSetup"
    spacing: 10

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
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
        Layout.fillWidth: true
    }
    CheckButtons {
        appModel: setup.appModel
        quickStart: false
        Layout.fillWidth: true
    }
}

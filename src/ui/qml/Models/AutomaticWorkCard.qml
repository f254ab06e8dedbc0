import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The one switch that allows background vault refresh and learning between chats.
FrostedCard {
    id: card
    required property AppModel appModel

    objectName: "models.automaticWork"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 10
        Switch {
            id: toggle
            objectName: "local.setup.automatic-work"
            text: "Background refresh and learning"
            font: Theme.uiBody
            checked: card.appModel.allowsAutomaticBackgroundWork
            Accessible.role: Accessible.CheckBox
            Accessible.name: text
            Accessible.checked: checked
            Accessible.onToggleAction: { toggle.toggle(); toggle.toggled() }
            Accessible.onPressAction: { toggle.toggle(); toggle.toggled() }
            Keys.onReturnPressed: { toggle.toggle(); toggle.toggled() }
            onToggled: {
                card.appModel.workspace.setAutomaticBackgroundWorkEnabled(checked)
                // The switch shows what the controller keeps, not what was clicked.
                checked = Qt.binding(() => card.appModel.allowsAutomaticBackgroundWork)
            }
            Layout.fillWidth: true
        }
        StateText {
            text: "Optional and off by default. When on, Local may refresh your Velmora vault and use your selected local model to propose memory updates between chats. This can use CPU, memory and internet for the refresh."
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        StateText {
            text: "New automatic work starts only when you are not writing, replying, checking a model or importing, and needs free storage, thermal headroom and power-saving mode off. Turning this off keeps saved data and cancels pending learning; manual sync still works."
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Every model that can become an in-app chat model, one row each with its one main button.
FrostedCard {
    id: card
    required property AppModel appModel
    signal setUpRequested()

    objectName: "models.chatModelsCard"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            StateText {
                text: "Local chat models"
                font: Theme.sectionTitle
                color: Theme.ink
                Layout.fillWidth: true
            }
            StateText {
                text: "Every model below can become an in-app chat model. Each row has one main button: Download, Use, or Set up."
                Layout.fillWidth: true
            }
        }
        Repeater {
            model: KeyedRows { rows: card.appModel.models.chatModelRows }
            ColumnLayout {
                id: entry
                required property var row
                required property int index
                spacing: 10
                Layout.fillWidth: true
                Rectangle {
                    visible: entry.index > 0
                    color: Theme.stroke
                    implicitHeight: 1
                    Layout.fillWidth: true
                }
                LocalChatModelRow {
                    appModel: card.appModel
                    row: entry.row
                    Layout.fillWidth: true
                    onSetUpRequested: card.setUpRequested()
                }
            }
        }
    }
}

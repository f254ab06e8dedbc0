import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Which kinds of account context on-device replies may draw on, one switch each. The page's
// cards keep showing the synced data whatever the switches say.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var toggles: ReplyControlsRules.toggles(appModel.personalizationSettings,
                                                              appModel.personalization?.hasChatGPTConnection ?? false)

    objectName: "replyControls"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 14
        StateText {
            objectName: "replyControls.title"
            text: "What local replies may use"
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            text: "Toggle the types of context that can shape on-device replies. The underlying synced data stays visible here even when you turn a signal off."
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        Repeater {
            model: card.toggles
            SettingToggle {
                required property var modelData
                appModel: card.appModel
                flag: modelData.flag
                on: modelData.on
                text: modelData.title
                Layout.fillWidth: true
            }
        }
    }
}

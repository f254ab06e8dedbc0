import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "Linked ChatGPT": the topics and custom instructions a linked ChatGPT account contributed.
// Shown only when there is one or the other.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var linked: SelfMapRules.linkedChatGPT(appModel.personalization)

    objectName: "profile.chatGPT"
    visible: linked.shown
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12

        StateText {
            Accessible.role: Accessible.Heading
            text: qsTr("Linked ChatGPT")
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            objectName: "profile.chatGPT.topics"
            visible: text.length > 0
            text: card.linked.topics
            font: Theme.uiBody
            Layout.fillWidth: true
        }
        Rectangle {
            objectName: "profile.chatGPT.instructionsBox"
            visible: card.linked.instructions.length > 0
            radius: 18
            color: Qt.rgba(1, 1, 1, 0.72)
            implicitHeight: instructions.implicitHeight + 28
            Layout.fillWidth: true
            StateText {
                id: instructions
                objectName: "profile.chatGPT.instructions"
                x: 14
                y: 14
                width: parent.width - 28
                text: card.linked.instructions
                font: Theme.uiSmall
            }
        }
    }
}

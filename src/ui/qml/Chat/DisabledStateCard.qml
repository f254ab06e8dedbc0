import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Why a message cannot be sent now; on the private path, the way to the Models page.
Rectangle {
    id: card
    required property AppModel appModel
    required property ChatScreenState chat

    objectName: "disabledStateCard"
    implicitHeight: row.implicitHeight + 28
    radius: 20
    color: Qt.rgba(1, 1, 1, 0.92)
    border.color: Theme.composerStroke

    RowLayout {
        id: row
        x: 14
        y: 14
        // Laid out only while shown: the composer's column gives a hidden card no width, and a
        // row narrower than nothing makes its wrapped reason and the layouts around it polish
        // each other without end (at start-up and at sign-out the card comes and goes).
        width: card.visible ? Math.max(0, card.width - 28) : implicitWidth
        spacing: 10
        Symbol {
            objectName: "disabledStateIcon"
            Layout.alignment: Qt.AlignTop
            name: card.chat.localReplyPath ? "arrow.down.circle.fill" : "exclamationmark.circle.fill"
            tint: Theme.accent
            size: 16
        }
        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "disabledSendMessage"
                text: card.appModel.chat.disabledSendMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.uiSmall
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
            PressButton {
                objectName: "viewModels"
                visible: card.chat.localReplyPath
                text: qsTr("View Models")
                Accessible.name: text
                implicitWidth: viewLabel.implicitWidth
                implicitHeight: viewLabel.implicitHeight
                onClicked: card.chat.selectTab(AppModel.SignedInTab.models)
                contentItem: Text {
                    id: viewLabel
                    text: qsTr("View Models")
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.accent
                }
            }
        }
    }
}

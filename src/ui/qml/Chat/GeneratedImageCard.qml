import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// A generated image inside a message: the protected image, its prompt and caption, and the
// short-lived preview button.
Rectangle {
    id: card
    property AppModel appModel
    property var image: ({})

    objectName: "generatedImageCard"
    implicitHeight: column.implicitHeight + 24
    radius: 22
    color: Theme.assistantBubble
    border.color: Theme.withOpacity(Theme.assistantTintStrong, 0.55)

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 9
        Item {
            Layout.fillWidth: true
            implicitHeight: width
            ProtectedGeneratedImageView {
                anchors.fill: parent
                appModel: card.appModel
                image: card.image
                radius: 18
                border.color: Theme.stroke
                clip: true
            }
        }
        ColumnLayout {
            spacing: 5
            Layout.fillWidth: true
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: card.image.prompt ?? ""
                textFormat: Text.PlainText
                font: Theme.rounded(12, Font.Bold)
                color: Theme.ink
                maximumLineCount: 3
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "imageCaption"
                text: ChatRules.generatedImageCaption(card.image)
                textFormat: Text.PlainText
                font: Theme.rounded(11, Font.Medium)
                color: Theme.mutedInk
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        CapsuleButton {
            objectName: "openImagePreview"
            symbol: "photo"
            text: qsTr("Open short-lived preview")
            labelFont: Theme.rounded(11, Font.Bold)
            textColor: Theme.accent
            fillColor: Qt.rgba(1, 1, 1, 0.82)
            verticalPadding: 7
            onClicked: card.appModel.images.openGeneratedLocalImage(card.image)
        }
    }
}

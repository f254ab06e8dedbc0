import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The last picture made here, decrypted only for display, with Preview and Delete.
Rectangle {
    id: preview
    required property AppModel appModel
    property var image: ({})

    objectName: "models.image.preview"
    radius: 20
    color: Qt.rgba(1, 1, 1, 0.64)
    implicitHeight: column.implicitHeight + 20

    ColumnLayout {
        id: column
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 8
        ProtectedGeneratedImageView {
            appModel: preview.appModel
            image: preview.image
            radius: 18
            border.color: Theme.stroke
            border.width: 1
            clip: true
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(280, width)
        }
        StateText {
            objectName: "models.image.preview.title"
            text: ModelsPageRules.generatedImageTitle(preview.image.id ?? "")
            font: Theme.rounded(11, Font.Bold)
            color: Theme.ink
            elide: Text.ElideMiddle
            wrapMode: Text.NoWrap
            Layout.fillWidth: true
        }
        StateText {
            text: preview.image.prompt ?? ""
            maximumLineCount: 3
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            ModelButton {
                objectName: "models.image.preview.open"
                primary: false
                symbol: "eye"
                text: "Preview"
                labelFont: Theme.rounded(11, Font.Bold)
                onClicked: preview.appModel.images.openGeneratedLocalImage(preview.image)
            }
            ModelButton {
                objectName: "models.image.preview.delete"
                primary: false
                symbol: "trash"
                text: "Delete"
                textColor: Theme.accent
                labelFont: Theme.rounded(11, Font.Bold)
                onClicked: preview.appModel.images.deleteGeneratedLocalImage(preview.image)
            }
        }
    }
}

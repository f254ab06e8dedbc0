import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The photos of the person form: pictures chosen from the pictures folder (12 per pick, only
// references are kept), their thumbnails, and Clear.
Rectangle {
    id: block
    required property CompanionState screen
    readonly property MessagesCompanionController controller: screen.controller
    readonly property var identifiers: controller.photoAssetIdentifiers
    readonly property int count: identifiers.length

    objectName: "personPhotoPicker"
    radius: 13
    color: Qt.rgba(1, 1, 1, 0.62)
    border.width: 1
    border.color: Theme.stroke
    implicitHeight: column.implicitHeight + 22

    FileChooser {
        id: picker
        objectName: "photoChooser"
        title: "Choose photos that feel like them"
        fileMode: FileChooser.OpenFiles
        standardFolder: FileChooser.Pictures
        currentFolder: block.screen.appModel.messagesCompanion.picturesFolder
        nameFilters: ["Images (*.jpg *.jpeg *.png *.webp *.heic *.heif *.JPG *.JPEG *.PNG *.WEBP *.HEIC *.HEIF)"]
        onAccepted: block.screen.appModel.messagesCompanion.addPickedPhotos(block.controller, selectedFiles)
    }

    ColumnLayout {
        id: column
        x: 11
        y: 11
        width: parent.width - 22
        spacing: 10
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            PhotoReferenceStack {
                objectName: "formPhotoStack"
                identifiers: block.identifiers
                thumbnails: block.screen.appModel.messagesCompanion.photoThumbnails
                size: 38
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                CardText { objectName: "photoBlockTitle"; text: MessagesRules.photoBlockTitle(block.count); size: 11; weight: Font.Bold; tint: Theme.ink }
                CardText { text: LinuxWording.text("Native Photos picker \u2022 references stay protected on this Mac"); size: 9 }
            }
            CompanionButton {
                objectName: "choosePhotosButton"
                text: block.count === 0 ? "Choose" : "Add more"
                symbol: "photo.badge.plus"
                kind: "bordered"
                small: true
                onClicked: picker.open()
            }
            CompanionButton {
                objectName: "clearPhotosButton"
                visible: block.count > 0
                text: "Clear"
                kind: "borderless"
                small: true
                onClicked: block.controller.clearPhotos()
            }
        }
        CardText {
            text: "Tolva remembers only that you connected these library items. It looks at pixels only when you press Look locally, one chosen photo at a time. You review the draft before anything becomes context; there is no face matching or background scan."
            size: 9
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Install and choose the image model, and make a test picture without the chat.
FrostedCard {
    id: card
    required property AppModel appModel
    property alias prompt: promptField.text
    property alias negativePrompt: negativeField.text
    property bool showsAdvanced: false
    readonly property bool generating: appModel.isGeneratingLocalImage

    objectName: "models.imageStudio"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 14
        IconHeading {
            symbol: "photo.on.rectangle.angled"
            title: "Local image studio"
            detail: LinuxWording.text("Download one image model, then ask Tolva to make images in chat. Prompts, PNGs, and the local image index stay inside this Mac workspace.")
            Layout.fillWidth: true
        }
        Flow {
            spacing: 8
            Layout.fillWidth: true
            SmallBadge {
                objectName: "models.image.status"
                text: ModelsPageRules.imageStatusBadge(card.appModel.images.isImageModelReady)
            }
            SmallBadge { text: LinuxWording.text("Core ML") }
            SmallBadge { text: "Local PNG library" }
        }
        ColumnLayout {
            spacing: 10
            Layout.fillWidth: true
            StateText {
                text: "Image models"
                font: Theme.rounded(16, Font.DemiBold)
                color: Theme.ink
                Layout.fillWidth: true
            }
            Repeater {
                model: KeyedRows { rows: card.appModel.images.imageModelRows }
                ColumnLayout {
                    id: imageEntry
                    required property var row
                    spacing: 4
                    Layout.fillWidth: true
                    LocalImageModelRow {
                        appModel: card.appModel
                        imageRow: imageEntry.row
                        Layout.fillWidth: true
                    }
                    // The row itself is disabled while its download runs; the stop sits beside it.
                    TextActionButton {
                        objectName: "models.image.row." + (imageEntry.row.id ?? "") + ".cancel"
                        visible: (imageEntry.row.transfer ?? {}).state === "downloading"
                        text: "Cancel download"
                        Accessible.name: "Cancel " + (imageEntry.row.displayName ?? "") + " download"
                        onClicked: card.appModel.images.cancelImageModelDownload(imageEntry.row.id)
                        Layout.alignment: Qt.AlignRight
                    }
                }
            }
        }
        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            StateText {
                text: "Test prompt"
                font: Theme.rounded(11, Font.Bold)
                Layout.fillWidth: true
            }
            PromptField {
                id: promptField
                objectName: "models.image.prompt"
                placeholderText: "Ask Tolva for an image, or test it here"
                text: ModelsPageRules.defaultImagePrompt()
                Layout.fillWidth: true
            }
        }
        DisclosureGroup {
            objectName: "models.image.advanced"
            title: "Advanced image prompt"
            titleFont: Theme.rounded(12, Font.Bold)
            expanded: card.showsAdvanced
            contentTopPadding: 8
            onToggled: expanded => card.showsAdvanced = expanded
            Layout.fillWidth: true
            StateText {
                text: "Negative prompt"
                font: Theme.rounded(11, Font.Bold)
                Layout.fillWidth: true
            }
            PromptField {
                id: negativeField
                objectName: "models.image.negativePrompt"
                placeholderText: "Things to avoid"
                text: ModelsPageRules.defaultNegativePrompt()
                minimumLines: 2
                maximumLines: 4
                topPadding: 10
                bottomPadding: 10
                Layout.fillWidth: true
            }
        }
        Flow {
            spacing: 10
            Layout.fillWidth: true
            ModelButton {
                objectName: "models.image.generate"
                symbol: "sparkles"
                text: ModelsPageRules.generateButtonTitle(card.generating)
                enabled: ModelsPageRules.canGenerateImage(card.generating, card.appModel.images.isImageModelReady, promptField.text)
                onClicked: card.appModel.images.generate(promptField.text, negativeField.text)
            }
            ModelButton {
                objectName: "models.image.openFolder"
                primary: false
                symbol: "folder"
                text: "Open images"
                onClicked: card.appModel.images.openGeneratedLocalImagesFolder()
            }
        }
        StateText {
            objectName: "models.image.message"
            visible: text.length > 0
            text: card.appModel.localImageGenerationMessage
            font: Theme.rounded(12, Font.DemiBold)
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            objectName: "models.image.progress"
            visible: text.length > 0
            text: card.appModel.localImageGenerationProgressText
            font: Theme.rounded(12, Font.Bold)
            color: Theme.accent
            Layout.fillWidth: true
        }
        GeneratedImagePreview {
            readonly property var last: card.appModel.lastGeneratedLocalImage
            visible: last !== undefined && last !== null
            appModel: card.appModel
            image: visible ? last : ({})
            Layout.fillWidth: true
        }
    }
}

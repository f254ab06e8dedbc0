import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One image model: tapping downloads it, or makes it the image model once installed.
PressButton {
    id: control
    required property AppModel appModel
    property var imageRow: ({})
    readonly property var transfer: imageRow.transfer ?? ({})
    readonly property bool active: imageRow.active ?? false

    objectName: "models.image.row." + (imageRow.id ?? "")
    enabled: !ModelsPageRules.imageRowDisabled(imageRow, appModel.isGeneratingLocalImage)
    focusPolicy: Qt.StrongFocus
    padding: 12
    implicitHeight: body.implicitHeight + 2 * padding
    Accessible.role: Accessible.Button
    Accessible.name: (imageRow.displayName ?? "") + ". " + ModelsPageRules.imageRowHint(imageRow.installed ?? false)
    onClicked: {
        if (imageRow.installed)
            appModel.images.activateImageModel(imageRow.id)
        else
            appModel.images.downloadImageModel(imageRow.id)
    }

    background: Rectangle {
        radius: 18
        color: control.active ? Theme.withOpacity(Theme.accentSoft, 0.5) : Qt.rgba(1, 1, 1, 0.64)
        border.width: 1
        border.color: control.active ? Theme.withOpacity(Theme.accent, 0.55) : Theme.stroke
    }
    contentItem: RowLayout {
        id: body
        spacing: 12
        Rectangle {
            implicitWidth: 34
            implicitHeight: 34
            radius: 17
            color: control.active ? Theme.accent : Qt.rgba(1, 1, 1, 0.74)
            Layout.alignment: Qt.AlignTop
            Symbol {
                anchors.centerIn: parent
                name: "camera.aperture"
                tint: control.active ? Theme.white : Theme.accent
                size: 15
            }
        }
        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                StateText {
                    text: control.imageRow.displayName ?? ""
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                StateText {
                    text: control.imageRow.speedLabel ?? ""
                    font: Theme.rounded(10, Font.Bold)
                    color: Theme.accent
                    wrapMode: Text.NoWrap
                }
            }
            StateText {
                text: control.imageRow.tagline ?? ""
                Layout.fillWidth: true
            }
            Flow {
                spacing: 8
                Layout.fillWidth: true
                Repeater {
                    model: ModelsPageRules.imageModelBadges(control.imageRow)
                    SmallBadge {
                        required property string modelData
                        required property int index
                        objectName: control.objectName + ".badge." + index
                        text: modelData
                    }
                }
            }
            StateText {
                objectName: control.objectName + ".failure"
                visible: control.transfer.state === "failed"
                text: control.transfer.message ?? ""
                font: Theme.rounded(11, Font.DemiBold)
                Layout.fillWidth: true
            }
            // Made only while a download runs.
            Loader {
                active: control.transfer.state === "downloading"
                visible: active
                Layout.fillWidth: true
                sourceComponent: DownloadProgressBlock {
                    objectName: control.objectName + ".progress"
                    transfer: control.transfer
                }
            }
            StateText {
                text: ModelsPageRules.imageRowHint(control.imageRow.installed ?? false)
                font: Theme.rounded(11, Font.DemiBold)
                Layout.fillWidth: true
            }
        }
    }
}

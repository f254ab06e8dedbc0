import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One public hub file recommended for this computer; the whole row downloads, retries or uses it.
PressButton {
    id: control
    required property AppModel appModel
    property var recommendation: ({})
    readonly property var modelRow: recommendation.model ?? ({})
    readonly property var transfer: modelRow.transfer ?? ({})
    readonly property var rowAction: ModelsPageRules.discoveryAction(modelRow)
    readonly property bool active: modelRow.active ?? false

    objectName: "models.discovery.row." + (recommendation.id ?? "")
    enabled: !rowAction.disabled
    focusPolicy: Qt.StrongFocus
    padding: 12
    implicitHeight: body.implicitHeight + 2 * padding
    Accessible.role: Accessible.Button
    Accessible.name: rowAction.title + " " + (recommendation.displayName ?? "")
    onClicked: {
        if (rowAction.action === "activate")
            appModel.models.activate(modelRow.id)
        else
            appModel.models.downloadRecommendation(recommendation.id)
    }

    background: Rectangle {
        radius: 18
        color: Qt.rgba(1, 1, 1, control.active ? 0.78 : 0.64)
        border.width: 1
        border.color: control.active ? Theme.withOpacity(Theme.accent, 0.36) : Theme.stroke
    }
    contentItem: ColumnLayout {
        id: body
        spacing: 10
        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: 34
                implicitHeight: 34
                radius: 17
                color: Qt.rgba(1, 1, 1, 0.74)
                Layout.alignment: Qt.AlignTop
                Symbol {
                    anchors.centerIn: parent
                    name: control.recommendation.fit === "good" ? "checkmark.seal.fill" : "exclamationmark.triangle.fill"
                    tint: control.recommendation.fit === "good" ? Theme.accent : Qt.rgba(0.7, 0.43, 0.12, 1)
                    size: 16
                }
            }
            ColumnLayout {
                spacing: 5
                Layout.fillWidth: true
                StateText {
                    text: control.recommendation.displayName ?? ""
                    font: Theme.rounded(16, Font.DemiBold)
                    color: Theme.ink
                    maximumLineCount: 2
                    Layout.fillWidth: true
                }
                StateText {
                    text: LinuxWording.text("Public LiteRT-LM \u2022 ") + (control.recommendation.fileName ?? "")
                    font: Theme.rounded(11, Font.DemiBold)
                    maximumLineCount: 2
                    elide: Text.ElideMiddle
                    Layout.fillWidth: true
                }
                Flow {
                    spacing: 8
                    Layout.fillWidth: true
                    Repeater {
                        model: ModelsPageRules.discoveryBadges(control.recommendation)
                        SmallBadge {
                            required property string modelData
                            required property int index
                            text: modelData
                            textColor: index === 1 ? Theme.ink : Theme.accent
                        }
                    }
                }
                StateText {
                    text: control.recommendation.reason ?? ""
                    Layout.fillWidth: true
                }
            }
        }
        StateText {
            visible: control.transfer.state === "failed"
            text: control.transfer.message ?? ""
            color: Theme.accent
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
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Symbol {
                name: control.rowAction.symbol
                tint: control.active ? Theme.ink : Theme.accent
                size: 14
            }
            StateText {
                objectName: control.objectName + ".action"
                text: control.rowAction.title
                font: Theme.rounded(13, Font.Bold)
                color: control.active ? Theme.ink : Theme.accent
                Layout.fillWidth: true
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Looks on the model hub for public files that fit this computer better, one tap to get one.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property bool checking: appModel.isCheckingHardwareModelRecommendations

    objectName: "models.discovery"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        IconHeading {
            symbol: "sparkle.magnifyingglass"
            title: "Find better fits"
            detail: LinuxWording.text("Checks newer public LiteRT-LM files against this Mac's RAM and free storage. Results download here with one tap.")
            Layout.fillWidth: true
        }
        Flow {
            spacing: 8
            Layout.fillWidth: true
            Repeater {
                // Gemma 4 26B is a mixture-of-experts build, which this runtime cannot run: not offered.
                model: ["New \u00b7 Gemma 3 270M", "New \u00b7 Gemma 4 12B", "New \u00b7 CodeGemma 7B"]
                SmallBadge {
                    required property string modelData
                    text: modelData
                }
            }
        }
        Flow {
            spacing: 8
            Layout.fillWidth: true
            Repeater {
                model: ModelsPageRules.discoveryStateBadges(card.appModel.models.deviceCapabilityLabel, card.checking,
                                                            !isNaN(card.appModel.hardwareModelRecommendationCheckedAt.getTime()))
                SmallBadge {
                    required property string modelData
                    required property int index
                    objectName: "models.discovery.state." + index
                    text: modelData
                }
            }
        }
        StateText {
            objectName: "models.discovery.status"
            text: card.appModel.models.hardwareModelDiscoveryStatusLine
            Layout.fillWidth: true
        }
        ProgressBar {
            visible: card.checking
            indeterminate: true
            Layout.fillWidth: true
            Accessible.name: "Checking"
        }
        StateText {
            objectName: "models.discovery.message"
            visible: text.length > 0
            text: card.appModel.hardwareModelRecommendationMessage
            font: Theme.rounded(12, Font.DemiBold)
            color: Theme.ink
            Layout.fillWidth: true
        }
        Repeater {
            model: KeyedRows { rows: card.appModel.models.discoveryRows }
            DiscoveredModelRow {
                required property var row
                appModel: card.appModel
                recommendation: row
                Layout.fillWidth: true
            }
        }
        StateText {
            text: LinuxWording.text("Mac note: Velmora Local uses its bundled LiteRT backend. Web-only and phone-chip-specific files are filtered so they are not mistaken for Mac downloads.")
            font: Theme.rounded(11, Font.Medium)
            Layout.fillWidth: true
        }
        ModelButton {
            objectName: "models.discovery.check"
            text: ModelsPageRules.discoveryCheckTitle(card.checking)
            enabled: !card.checking
            Layout.fillWidth: true
            onClicked: card.appModel.models.checkForBetterModels()
        }
    }
}

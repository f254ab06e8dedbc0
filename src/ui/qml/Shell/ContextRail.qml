import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Beside the conversation: the lane, live context, the vault, Tolva's read and the thread's
// memory. It only shows what the controller already computes.
ScrollView {
    id: rail
    required property AppModel appModel

    readonly property string source: appModel.selectedConversationSource ?? "PRIVATE_TOLVA"
    readonly property var vaultSources: appModel.vault.sources
    readonly property var readSource: appModel.chat.localTolvaReadSource
    readonly property var traits: readSource ? (readSource.interpretedTraits ?? []) : []
    readonly property var memoryState: appModel.chat.activeLocalThreadMemoryState
    readonly property var signalTitles: appModel.chat.activeSignals(source) ?? []

    objectName: "contextRail"
    contentWidth: availableWidth
    clip: true

    ColumnLayout {
        width: rail.availableWidth
        spacing: 14

        Item { implicitHeight: 4 }

        Rectangle {
            objectName: "contextRailHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            implicitHeight: header.implicitHeight + 28
            radius: 18
            color: Qt.rgba(1, 1, 1, 0.76)
            border.color: Theme.stroke
            ColumnLayout {
                id: header
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 8
                RowLayout {
                    spacing: 10
                    Layout.fillWidth: true
                    Rectangle {
                        implicitWidth: 32
                        implicitHeight: 32
                        radius: 16
                        color: Theme.accent
                        Symbol {
                            anchors.centerIn: parent
                            name: rail.appModel.chat.activeThreadLaneSystemImage
                            tint: Theme.white
                            size: 16
                        }
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Text {
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            objectName: "railLaneTitle"
                            text: rail.appModel.chat.activeThreadLaneTitle
                            textFormat: Text.PlainText
                            font: Theme.rounded(16, Font.Bold)
                            color: Theme.ink
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                        }
                        Text {
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: rail.appModel.chat.activeThreadLaneSubtitle
                            textFormat: Text.PlainText
                            font: Theme.rounded(11, Font.DemiBold)
                            color: Theme.mutedInk
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: "railLaneDescription"
                    text: ViewRules.laneDescription(rail.source)
                    textFormat: Text.PlainText
                    font: Theme.rounded(12, Font.Medium)
                    color: Theme.mutedInk
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        RailSection {
            objectName: "railLiveContext"
            title: "Live context"
            symbol: "sparkle.magnifyingglass"
            GridLayout {
                columns: 2
                rowSpacing: 8
                columnSpacing: 8
                Layout.fillWidth: true
                MiniStat {
                    objectName: "statModel"
                    label: "Model"
                    value: rail.appModel.models.activeLocalModelDescriptor.compactDisplayName ?? ""
                }
                MiniStat {
                    label: "Tuning"
                    value: rail.appModel.models.localRuntimeSettingsSummary
                }
                MiniStat {
                    objectName: "statMemory"
                    label: "Memory"
                    value: ViewRules.memoryPolicyTitle(rail.appModel.assistantIdentitySettings?.memoryPolicy ?? "")
                }
                MiniStat {
                    label: "Hardware"
                    value: rail.appModel.models.deviceCapabilityLabel
                }
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: rail.appModel.chat.localRetrievalSummary
                visible: text.length > 0
                textFormat: Text.PlainText
                font: Theme.rounded(12, Font.Medium)
                color: Theme.mutedInk
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            FlowLayout {
                horizontalSpacing: 6
                verticalSpacing: 6
                Layout.fillWidth: true
                Repeater {
                    model: ViewRules.firstItems(rail.appModel.chat.localRetrievalHighlights, 5)
                    ContextPill {
                        required property var modelData
                        text: modelData
                    }
                }
            }
        }

        RailSection {
            objectName: "railVault"
            title: "Vault"
            symbol: "externaldrive.fill"
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: rail.appModel.workspace.localDataVaultSummary
                textFormat: Text.PlainText
                font: Theme.rounded(12, Font.DemiBold)
                color: Theme.ink
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: (rail.appModel.workspace.localDataVaultSyncLabel) + " • " + (rail.appModel.workspace.localDataVaultStorageLabel)
                textFormat: Text.PlainText
                font: Theme.rounded(11, Font.Medium)
                color: Theme.mutedInk
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Repeater {
                model: ViewRules.firstItems(rail.vaultSources, 4)
                SourceRow {
                    required property var modelData
                    source: modelData
                    Layout.fillWidth: true
                }
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "railVaultEmpty"
                visible: rail.vaultSources.length === 0
                text: "Sync Velmora or import ChatGPT data to make this rail more useful."
                textFormat: Text.PlainText
                font: Theme.rounded(11, Font.Medium)
                color: Theme.mutedInk
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        RailSection {
            objectName: "railTolvaRead"
            title: "Tolva read"
            symbol: "heart.text.square.fill"
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "railReadSummary"
                text: rail.readSource ? (rail.readSource.summary ?? "") : "Tolva has not built a local read yet. Refresh your vault and it will infer traits from the data already on this device."
                textFormat: Text.PlainText
                font: Theme.rounded(12, Font.Medium)
                color: Theme.mutedInk
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Repeater {
                model: ViewRules.firstItems(rail.traits, 4)
                TraitRow {
                    required property var modelData
                    trait: modelData
                    Layout.fillWidth: true
                }
            }
            FlowLayout {
                objectName: "railSignals"
                visible: rail.traits.length === 0
                horizontalSpacing: 6
                verticalSpacing: 6
                Layout.fillWidth: true
                Repeater {
                    model: ViewRules.firstItems(rail.signalTitles, 5)
                    ContextPill {
                        required property var modelData
                        text: modelData
                    }
                }
            }
        }

        RailSection {
            objectName: "railThreadMemory"
            visible: !!rail.memoryState
            title: rail.memoryState ? (rail.memoryState.title ?? "") : ""
            symbol: rail.memoryState ? (rail.memoryState.systemImageName ?? "") : ""
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: rail.memoryState ? (rail.memoryState.detail ?? "") : ""
                textFormat: Text.PlainText
                font: Theme.rounded(12, Font.DemiBold)
                color: Theme.ink
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: text.length > 0
                text: rail.memoryState ? (rail.memoryState.preview ?? "") : ""
                textFormat: Text.PlainText
                font: Theme.rounded(12, Font.Medium)
                color: Theme.mutedInk
                maximumLineCount: 6
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        Item { implicitHeight: 4 }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// One vault source: its icon, texts, where it lives and its counts; opened, its first four
// documents and six traits. Starts closed whenever it is made.
Rectangle {
    id: card
    required property var source
    property bool expanded: false

    objectName: "vault.source." + source.id
    implicitHeight: column.implicitHeight + 32
    radius: 20
    color: Qt.rgba(1, 1, 1, 0.74)
    border.color: Theme.stroke
    border.width: 1

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 10

        PressButton {
            id: toggle
            objectName: "vault.source." + card.source.id + ".toggle"
            text: card.source.title
            focusPolicy: Qt.StrongFocus
            Layout.fillWidth: true
            implicitHeight: label.implicitHeight
            onClicked: card.expanded = !card.expanded
            contentItem: ColumnLayout {
                id: label
                spacing: 10
                RowLayout {
                    spacing: 12
                    Layout.fillWidth: true
                    SourceTileIcon {
                        objectName: "vault.source." + card.source.id + ".icon"
                        Layout.alignment: Qt.AlignTop
                        style: ConnectedSourcesRules.vaultSourceStyle(card.source.kind, card.source.providerLabel,
                                                                      card.source.title)
                    }
                    ColumnLayout {
                        spacing: 4
                        Layout.fillWidth: true
                        Repeater {
                            model: [[card.source.title, Theme.rounded(16, Font.Bold), Theme.ink],
                                    [card.source.subtitle, Theme.uiSmall, Theme.mutedInk],
                                    [card.source.summary, Theme.uiSmall, Theme.mutedInk]]
                            Text {
                                required property var modelData
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                text: modelData[0]
                                textFormat: Text.PlainText
                                font: modelData[1]
                                color: modelData[2]
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                        }
                    }
                    Symbol {
                        Layout.alignment: Qt.AlignTop
                        name: card.expanded ? "chevron.down" : "chevron.right"
                        tint: Theme.accent
                        size: 11
                    }
                }
                Flow {
                    spacing: 8
                    Layout.fillWidth: true
                    SourceLocationBadge {
                        objectName: "vault.source." + card.source.id + ".onThisDevice"
                        visible: card.source.onThisDevice
                        location: "onThisDevice"
                    }
                    SourceLocationBadge {
                        objectName: "vault.source." + card.source.id + ".velmoraCloud"
                        visible: card.source.velmoraCloud
                        location: "velmoraCloud"
                    }
                    StatChip {
                        objectName: "vault.source." + card.source.id + ".docs"
                        text: card.source.documentCount + " docs"
                    }
                    StatChip { text: card.source.recordCount + " records" }
                }
            }
        }

        ColumnLayout {
            visible: card.expanded
            spacing: 10
            Layout.fillWidth: true
            Layout.topMargin: 10
            Text {
                visible: card.source.documentsLength === 0
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: qsTr("No queryable documents were extracted from this source yet, but its raw payload is stored locally.")
                textFormat: Text.PlainText
                font: Theme.uiSmall
                color: Theme.mutedInk
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Repeater {
                model: card.expanded ? card.source.firstDocuments : []
                VaultDocumentCard {
                    required property var modelData
                    document: modelData
                    Layout.fillWidth: true
                }
            }
            Text {
                visible: text.length > 0
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: ProfileRules.moreDocumentsLine(card.source.documentsLength)
                textFormat: Text.PlainText
                font: Theme.uiSmall
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
            Rectangle {
                visible: card.source.documentsLength > 0 && card.source.traits.length > 0
                color: Theme.stroke
                implicitHeight: 1
                Layout.fillWidth: true
                Layout.topMargin: 2
                Layout.bottomMargin: 2
            }
            Repeater {
                model: card.expanded && card.source.documentsLength > 0 ? card.source.traits : []
                TolvaTraitRow {
                    required property var modelData
                    objectName: "vault.source." + card.source.id + ".trait." + modelData.id
                    trait: modelData
                    Layout.fillWidth: true
                }
            }
        }
    }
}

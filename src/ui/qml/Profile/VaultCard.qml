import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The local backup library: its refresh, counts, the source filter, the search as you type,
// the listing, the source shelf and the clear. The listing comes from the vault facet, which
// searches off the main thread and drops the results of a text already typed over.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property VaultFacet vault: appModel.vault

    objectName: "vaultCard"
    implicitHeight: column.implicitHeight + 36

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 14

        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            Text {
                Accessible.role: Accessible.Heading
                Accessible.name: text
                text: qsTr("Local backup library")
                textFormat: Text.PlainText
                font: Theme.sectionTitle
                color: Theme.ink
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: qsTr("A searchable shelf of the sources Tolva can pull from locally. It is here so the chat can feel personal without fetching everything every turn.")
                textFormat: Text.PlainText
                font: Theme.uiSmall
                color: Theme.mutedInk
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        // While a sync runs the header's refresh gives way to the syncing chip.
        Rectangle {
            objectName: "vault.syncing"
            visible: card.appModel.isSyncingLocalDataVault
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("Syncing")
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.74)
            implicitWidth: syncingRow.implicitWidth + 24
            implicitHeight: syncingRow.implicitHeight + 20
            RowLayout {
                id: syncingRow
                anchors.centerIn: parent
                spacing: 8
                BusyIndicator {
                    running: card.appModel.isSyncingLocalDataVault
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                }
                Text {
                    text: qsTr("Syncing")
                    textFormat: Text.PlainText
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.accent
                }
            }
        }
        CapsuleAction {
            objectName: "vault.refresh"
            visible: !card.appModel.isSyncingLocalDataVault
            text: qsTr("Refresh shelf")
            symbol: "arrow.clockwise"
            filled: false
            tint: Theme.accent
            onClicked: card.vault.syncVault(true)
        }
        Flow {
            spacing: 8
            Layout.fillWidth: true
            StatChip { objectName: "vault.syncLabel"; text: card.appModel.workspace.localDataVaultSyncLabel }
            StatChip { objectName: "vault.storageLabel"; text: card.appModel.workspace.localDataVaultStorageLabel }
        }
        Text {
            objectName: "vault.summary"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: card.appModel.workspace.localDataVaultSummary
            textFormat: Text.PlainText
            font: Theme.uiBody
            color: Theme.mutedInk
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Flow {
            spacing: 10
            Layout.fillWidth: true
            CapsuleAction {
                objectName: "vault.addMore"
                text: qsTr("Add more on Velmora")
                symbol: "plus.circle.fill"
                filled: false
                onClicked: card.vault.openMakerWebsite()
            }
            // Stays while a sync runs; a press then meets the sync's own guard.
            CapsuleAction {
                objectName: "vault.refreshShelf"
                visible: card.vault.hasVault
                text: qsTr("Refresh shelf")
                symbol: "arrow.clockwise"
                filled: false
                tint: Theme.accent
                onClicked: card.vault.syncVault(true)
            }
        }
        Text {
            objectName: "vault.noShelf"
            visible: !card.vault.hasVault
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("No local shelf yet. Refresh once and this tab will show profile pieces, memories, threads, and linked-source context Tolva can use here.")
            textFormat: Text.PlainText
            font: Theme.uiSmall
            color: Theme.mutedInk
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        ColumnLayout {
            visible: card.vault.hasVault
            spacing: 14
            Layout.fillWidth: true

            ProfileStatsGrid {
                objectName: "vault.stats"
                Layout.fillWidth: true
                items: [{ label: qsTr("Sources"), value: String(card.vault.sources.length) },
                        { label: qsTr("Docs"), value: String(card.vault.documentTotal) },
                        { label: qsTr("Records"), value: String(card.vault.recordTotal) }]
            }
            Flow {
                visible: card.vault.sources.length > 0
                spacing: 8
                Layout.fillWidth: true
                VaultFilterChip {
                    objectName: "vault.filter.all"
                    text: qsTr("All")
                    selected: card.vault.selectedSourceID === ""
                    onClicked: card.vault.selectedSourceID = ""
                }
                Repeater {
                    model: card.vault.sources
                    VaultFilterChip {
                        required property var modelData
                        objectName: "vault.filter." + modelData.id
                        text: modelData.title
                        selected: card.vault.selectedSourceID === modelData.id
                        onClicked: card.vault.selectedSourceID = modelData.id
                    }
                }
            }

            // The search field: every change lists again at once.
            Rectangle {
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.78)
                border.color: field.activeFocus ? Theme.accent : Theme.stroke
                border.width: 1
                implicitHeight: searchRow.implicitHeight + 24
                Layout.fillWidth: true
                RowLayout {
                    id: searchRow
                    x: 14
                    width: parent.width - 28
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Symbol { name: "magnifyingglass"; tint: Theme.mutedInk; size: 14 }
                    TextField {
                        id: field
                        objectName: "vault.search"
                        placeholderText: qsTr("Search your local vault")
                        Accessible.role: Accessible.EditableText
                        Accessible.name: placeholderText
                        text: card.vault.searchText
                        onTextEdited: card.vault.searchText = text
                        inputMethodHints: Qt.ImhNoPredictiveText
                        font: Theme.uiBody
                        color: Theme.ink
                        background: null
                        padding: 0
                        Keys.onEscapePressed: card.vault.searchText = ""
                        Layout.fillWidth: true
                    }
                    PressButton {
                        objectName: "vault.search.clear"
                        visible: card.vault.searchText.length > 0
                        text: qsTr("Clear search")
                        implicitWidth: 18
                        implicitHeight: 18
                        onClicked: card.vault.searchText = ""
                        contentItem: Symbol { name: "xmark.circle.fill"; tint: Theme.mutedInk; size: 16 }
                    }
                }
            }

            // The listing: search results, or the picked source's newest, or the vault's.
            Text {
                objectName: "vault.noMatches"
                visible: card.vault.isSearchMode && card.vault.showsNoMatches
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: qsTr("No local matches yet for that search.")
                textFormat: Text.PlainText
                font: Theme.uiSmall
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
            ColumnLayout {
                objectName: "vault.listing"
                visible: card.vault.listingHeading.length > 0
                spacing: 10
                Layout.fillWidth: true
                Text {
                    objectName: "vault.listing.heading"
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    text: card.vault.listingHeading
                    textFormat: Text.PlainText
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.accent
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Repeater {
                    model: card.vault.browsedDocuments
                    VaultDocumentCard {
                        required property var modelData
                        document: modelData
                        Layout.fillWidth: true
                    }
                }
                Text {
                    objectName: "vault.listing.showing"
                    visible: !card.vault.isSearchMode && text.length > 0
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: card.vault.showingCountLine
                    textFormat: Text.PlainText
                    font: Theme.rounded(13, Font.Normal)
                    color: Theme.mutedInk
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            ColumnLayout {
                objectName: "vault.shelf"
                spacing: 12
                Layout.fillWidth: true
                Text {
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    text: qsTr("Source shelf")
                    textFormat: Text.PlainText
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.accent
                }
                Repeater {
                    model: card.vault.sources
                    VaultSourceCard {
                        required property var modelData
                        source: modelData
                        Layout.fillWidth: true
                    }
                }
            }

            // Erases the local copy at once; the card then shows its no-vault form.
            PressButton {
                id: clearCopy
                objectName: "vault.clear"
                text: qsTr("Clear local copy")
                focusPolicy: Qt.StrongFocus
                onClicked: card.vault.clearVault()
                contentItem: Text {
                    text: clearCopy.text
                    textFormat: Text.PlainText
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.destructive
                }
            }
        }
    }
}

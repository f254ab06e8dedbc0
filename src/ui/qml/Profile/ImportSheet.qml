import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The finder sheet of a chat export (or, with `discord`, a message package): scans the usual
// folders once when shown, lists what it found, imports the row picked or a file chosen in the
// desktop's file chooser, and shows how far the import is, with a way to stop it.
Popup {
    id: sheet
    required property AppModel appModel
    property bool discord: false
    property bool hasStartedScan: false
    // The file of the last import started here: once it is indexed its row says so.
    property url lastImportUrl
    readonly property bool imported: !importing && importMessage.length > 0
    // An import started here was indexed after the last scan, whose "Nothing has been opened or
    // imported yet" is then no longer true; the next scan, or the sheet opened again, shows the
    // scan outcome.
    property bool importedSinceScan: false
    onScanningChanged: if (scanning) importedSinceScan = false
    onImportedChanged: if (imported && String(lastImportUrl).length > 0) importedSinceScan = true

    readonly property VaultFacet vault: appModel.vault
    readonly property string prefix: discord ? "discordSheet" : "chatExportSheet"
    readonly property bool scanning: discord ? appModel.isScanningLocalDiscordFiles : appModel.isScanningLocalChatGPTFiles
    readonly property bool importing: discord ? appModel.isImportingLocalDiscordData : appModel.isImportingLocalChatGPTData
    readonly property var candidates: discord ? appModel.localDiscordFileCandidates : appModel.localChatGPTFileCandidates
    readonly property string scanMessage: discord ? appModel.localDiscordScanMessage : appModel.localChatGPTScanMessage
    readonly property string importMessage: discord ? appModel.localDiscordImportMessage : appModel.localChatGPTImportMessage
    readonly property string errorText: discord ? appModel.localDiscordImportErrorMessage : appModel.localChatGPTImportErrorMessage

    objectName: prefix
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    parent: Overlay.overlay
    anchors.centerIn: Overlay.overlay
    width: Math.max(540, Math.min(620, (Overlay.overlay ? Overlay.overlay.width : 660) - 40))
    height: Math.max(560, Math.min(680, (Overlay.overlay ? Overlay.overlay.height : 720) - 40))
    padding: 0

    function startImport(url) {
        sheet.lastImportUrl = url
        if (sheet.discord) sheet.vault.importLocalDiscordData(url)
        else sheet.vault.importLocalChatGPTData(url)
    }
    function scan() {
        if (sheet.discord) sheet.vault.scanForLocalDiscordFiles()
        else sheet.vault.scanForLocalChatGPTFiles()
    }
    onOpened: {
        if (hasStartedScan) return
        hasStartedScan = true
        scan()
    }

    background: Rectangle {
        radius: 24
        border.color: Theme.stroke
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.backgroundTop }
            GradientStop { position: 1; color: Theme.white }
        }
    }

    FileChooser {
        id: chooser
        objectName: sheet.prefix + ".chooser"
        title: ProfileRules.sheetTitle(sheet.discord)
        standardFolder: FileChooser.Downloads
        nameFilters: ProfileRules.sheetNameFilters(sheet.discord)
        onAccepted: sheet.startImport(selectedFile)
    }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            spacing: 14
            Layout.fillWidth: true
            Layout.margins: 22
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 46
                implicitHeight: 46
                radius: 23
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.accent }
                    GradientStop { position: 1; color: sheet.discord ? Theme.brandFill : Qt.rgba(0.72, 0.36, 0.94, 1) }
                }
                Symbol {
                    anchors.centerIn: parent
                    name: sheet.discord ? "bubble.left.and.bubble.right.fill" : "doc.text.magnifyingglass"
                    tint: Theme.white
                    size: 18
                }
            }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                Text {
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    text: ProfileRules.sheetTitle(sheet.discord)
                    textFormat: Text.PlainText
                    font: Theme.sectionTitle
                    color: Theme.ink
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: qsTr("Tolva checks the usual folders, then lets you choose exactly what to import.")
                    textFormat: Text.PlainText
                    font: Theme.uiSmall
                    color: Theme.mutedInk
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            TextActionButton {
                objectName: sheet.prefix + ".done"
                Layout.alignment: Qt.AlignTop
                text: qsTr("Done")
                labelFont: Theme.rounded(13, Font.Bold)
                onClicked: sheet.close()
            }
        }
        Rectangle { color: Theme.stroke; implicitHeight: 1; Layout.fillWidth: true }

        ScrollView {
            id: scroll
            clip: true
            contentWidth: availableWidth
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            ColumnLayout {
                width: scroll.availableWidth - 44
                x: 22
                spacing: 14

                Item { implicitHeight: 8 }
                Rectangle {
                    radius: 18
                    color: Theme.assistantTint
                    implicitHeight: explanation.implicitHeight + 24
                    Layout.fillWidth: true
                    RowLayout {
                        id: explanation
                        x: 14
                        y: 12
                        width: parent.width - 28
                        spacing: 10
                        Symbol { name: "lock.shield.fill"; tint: Theme.accent; size: 14; Layout.alignment: Qt.AlignTop }
                        Text {
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: ProfileRules.sheetExplanation(sheet.discord)
                            textFormat: Text.PlainText
                            font: Theme.uiSmall
                            color: Theme.mutedInk
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }

                Rectangle {
                    visible: sheet.scanning
                    radius: 18
                    color: Qt.rgba(1, 1, 1, 0.7)
                    implicitHeight: 48
                    Layout.fillWidth: true
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        spacing: 10
                        BusyIndicator { running: sheet.scanning; Layout.preferredWidth: 18; Layout.preferredHeight: 18 }
                        Text {
                            objectName: sheet.prefix + ".scanning"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: ProfileRules.sheetScanningText(sheet.discord)
                            textFormat: Text.PlainText
                            font: Theme.rounded(13, Font.Bold)
                            color: Theme.ink
                            Layout.fillWidth: true
                        }
                    }
                }

                ColumnLayout {
                    visible: !sheet.scanning && sheet.candidates.length > 0
                    spacing: 10
                    Layout.fillWidth: true
                    Text {
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        text: LinuxWording.text("Found on this Mac")
                        textFormat: Text.PlainText
                        font: Theme.rounded(13, Font.Bold)
                        color: Theme.accent
                    }
                    Repeater {
                        model: sheet.scanning ? [] : sheet.candidates
                        ImportCandidateRow {
                            required property var modelData
                            required property int index
                            objectName: sheet.prefix + ".row" + index
                            candidate: modelData
                            discord: sheet.discord
                            importing: sheet.importing
                            imported: sheet.imported && String(modelData.url) === String(sheet.lastImportUrl)
                            canImport: ProfileRules.canImportRow(sheet.scanning, sheet.importing)
                            onImportRequested: sheet.startImport(modelData.url)
                            Layout.fillWidth: true
                        }
                    }
                }

                // The running import: how far it is, and stopping it. The chat-export sheet
                // also says why a large export takes a moment.
                Rectangle {
                    objectName: sheet.prefix + ".importing"
                    visible: sheet.importing
                    radius: 18
                    color: Qt.rgba(1, 1, 1, 0.7)
                    implicitHeight: importingColumn.implicitHeight + 28
                    Layout.fillWidth: true
                    ColumnLayout {
                        id: importingColumn
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 8
                        RowLayout {
                            spacing: 10
                            Layout.fillWidth: true
                            BusyIndicator { running: sheet.importing; Layout.preferredWidth: 18; Layout.preferredHeight: 18 }
                            Text {
                                visible: !sheet.discord
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                text: qsTr("Opening it gently\u2026")
                                textFormat: Text.PlainText
                                font: Theme.rounded(13, Font.Bold)
                                color: Theme.ink
                                Layout.fillWidth: true
                            }
                            Text {
                                objectName: sheet.prefix + ".progressText"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                text: sheet.vault.importProgressText
                                textFormat: Text.PlainText
                                font: Theme.uiSmall
                                color: Theme.mutedInk
                                Layout.fillWidth: sheet.discord
                            }
                        }
                        Text {
                            visible: !sheet.discord
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: qsTr("Large exports can take a moment. Tolva reads one conversation at a time so the app stays responsive.")
                            textFormat: Text.PlainText
                            font: Theme.uiSmall
                            color: Theme.mutedInk
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        ProgressBar {
                            objectName: sheet.prefix + ".progress"
                            Accessible.role: Accessible.ProgressBar
                            Accessible.name: sheet.vault.importProgressText
                            from: 0
                            to: 1
                            value: sheet.vault.importProgress
                            Layout.fillWidth: true
                        }
                        CapsuleAction {
                            objectName: sheet.prefix + ".stop"
                            text: qsTr("Stop import")
                            symbol: "xmark.circle.fill"
                            filled: false
                            onClicked: sheet.vault.cancelImport()
                        }
                    }
                }

                Text {
                    objectName: sheet.prefix + ".scanMessage"
                    visible: !sheet.scanning && sheet.scanMessage.length > 0 && !sheet.importedSinceScan
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: sheet.scanMessage
                    textFormat: Text.PlainText
                    font: Theme.uiSmall
                    color: Theme.mutedInk
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Rectangle {
                    visible: sheet.importMessage.length > 0
                    radius: 18
                    color: Theme.assistantTint
                    implicitHeight: confirmation.implicitHeight + 24
                    Layout.fillWidth: true
                    RowLayout {
                        id: confirmation
                        x: 14
                        y: 12
                        width: parent.width - 28
                        spacing: 10
                        Symbol { name: "checkmark.seal.fill"; tint: Theme.accent; size: 14; Layout.alignment: Qt.AlignTop }
                        Text {
                            objectName: sheet.prefix + ".confirmation"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: LinuxWording.text(sheet.importMessage)
                            textFormat: Text.PlainText
                            font: Theme.rounded(13, Font.Bold)
                            color: Theme.accent
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
                RowLayout {
                    visible: ProfileRules.showsErrorText(sheet.errorText)
                    spacing: 10
                    Layout.fillWidth: true
                    Symbol {
                        name: "exclamationmark.triangle.fill"
                        tint: Qt.rgba(0.76, 0.16, 0.30, 1)
                        size: 14
                        Layout.alignment: Qt.AlignTop
                    }
                    Text {
                        objectName: sheet.prefix + ".error"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: sheet.errorText
                        textFormat: Text.PlainText
                        font: Theme.uiSmall
                        color: Qt.rgba(0.76, 0.16, 0.30, 1)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                Flow {
                    spacing: 10
                    Layout.fillWidth: true
                    CapsuleAction {
                        objectName: sheet.prefix + ".scanAgain"
                        text: qsTr("Scan again")
                        symbol: "arrow.clockwise"
                        filled: false
                        enabled: ProfileRules.canScan(sheet.scanning, sheet.importing)
                        onClicked: sheet.scan()
                    }
                    CapsuleAction {
                        objectName: sheet.prefix + ".chooseManually"
                        text: ProfileRules.sheetManualButtonTitle(sheet.discord)
                        symbol: "folder"
                        enabled: !sheet.importing
                        onClicked: chooser.open()
                    }
                }
                Item { implicitHeight: 12 }
            }
        }
    }
}

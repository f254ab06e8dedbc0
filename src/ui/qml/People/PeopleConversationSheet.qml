import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "A little closer": pick what the conversation is for, edit the opening, bring up to three
// keepsakes, preview, and open a private conversation about the person in the chat screen.
Popup {
    id: sheet
    required property AppModel appModel
    property var person: ({})
    property string intent: "reachOut"
    property string opening: ""
    property var selectedIDs: []
    property bool isOpening: false
    property string error: ""
    property bool showsPreview: false
    readonly property var keepsakes: person.keepsakes ?? []
    readonly property bool hasExistingDraft: !DossierRules.isBlank(appModel.draft)
    readonly property string draftText: appModel.people.conversationDraft(person.id ?? "", opening, selectedIDs)

    objectName: "peopleConversationSheet"
    modal: true
    focus: true
    closePolicy: sheet.isOpening ? Popup.NoAutoClose : Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(650, (parent ? parent.width : 650) - 40)
    height: Math.min(720, (parent ? parent.height : 720) - 40)
    padding: 0
    background: Rectangle { radius: 20; color: Theme.backgroundTop; border.color: Theme.stroke }

    function openFor(person) {
        sheet.person = person
        sheet.intent = "reachOut"
        sheet.opening = DossierRules.opening("reachOut", person.name ?? "")
        sheet.selectedIDs = []
        sheet.isOpening = false
        sheet.error = ""
        sheet.showsPreview = false
        sheet.open()
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: sheet.opened
        onActivated: sheet.close()
    }
    Connections {
        target: sheet.appModel.people
        function onPeopleConversationOpened(opened, error) {
            if (!sheet.isOpening) return
            sheet.isOpening = false
            if (opened) sheet.close()
            else sheet.error = error
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: title.text

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 28
            spacing: 12
            ColumnLayout {
                spacing: 8
                Layout.fillWidth: true
                RowLayout {
                    spacing: 5
                    Symbol { name: "heart"; tint: Theme.accent; size: 10 }
                    Text {
                        text: "A LITTLE CLOSER"
                        textFormat: Text.PlainText
                        font.family: Theme.roundedFamily
                        font.pixelSize: 10
                        font.weight: Font.Bold
                        font.letterSpacing: 1.6
                        color: Theme.accent
                    }
                }
                Text {
                    id: title
                    objectName: "conversationSheetTitle"
                    Layout.fillWidth: true
                    text: "You, " + (sheet.person.name ?? "") + ", and a little space to think."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.serif(28, Font.Medium)
                    color: Theme.ink
                }
                StateText {
                    Layout.fillWidth: true
                    text: "You don't need the perfect words to begin."
                    font: Qt.font({ family: Theme.defaultFamily, pixelSize: 13 })
                }
            }
            TextButton {
                objectName: "conversationSheetClose"
                Layout.alignment: Qt.AlignTop
                flat: true
                icon.source: "image://symbol/xmark/" + Theme.mutedInk.toString().substring(1)
                Accessible.name: "Close conversation draft"
                onClicked: sheet.close()
            }
        }

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ColumnLayout {
                x: 28
                width: scroll.availableWidth - 56
                spacing: 22
                RowLayout {
                    spacing: 10
                    Layout.fillWidth: true
                    Repeater {
                        model: DossierRules.conversationIntents()
                        PressButton {
                            id: card
                            required property var modelData
                            readonly property bool chosen: sheet.intent === card.modelData.intent
                            objectName: "intentCard." + card.modelData.intent
                            text: card.modelData.title
                            focusPolicy: Qt.StrongFocus
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.alignment: Qt.AlignTop
                            implicitHeight: Math.max(106, cardColumn.implicitHeight + 30)
                            Accessible.selected: card.chosen
                            onClicked: {
                                sheet.intent = card.modelData.intent
                                sheet.opening = DossierRules.opening(card.modelData.intent, sheet.person.name ?? "")
                            }
                            background: Rectangle {
                                radius: 18
                                color: card.chosen ? Theme.withOpacity(Theme.accentSoft, 0.5) : Theme.white
                                border.width: 1
                                border.color: card.chosen ? Theme.withOpacity(Theme.accent, 0.5) : Theme.stroke
                            }
                            contentItem: Item {
                                ColumnLayout {
                                    id: cardColumn
                                    x: 15
                                    y: 15
                                    width: parent.width - 30
                                    spacing: 10
                                    Symbol { name: card.modelData.symbol; tint: Theme.accent; size: 21 }
                                    Text {
                                        text: card.modelData.title
                                        textFormat: Text.PlainText
                                        font: Qt.font({ family: Theme.defaultFamily, pixelSize: 12, weight: Font.DemiBold })
                                        color: Theme.ink
                                    }
                                    StateText {
                                        Layout.fillWidth: true
                                        text: card.modelData.subtitle
                                        font: Qt.font({ family: Theme.defaultFamily, pixelSize: 11 })
                                    }
                                }
                            }
                        }
                    }
                }
                ColumnLayout {
                    spacing: 9
                    Layout.fillWidth: true
                    Text {
                        text: "What's on your mind?"
                        textFormat: Text.PlainText
                        font: Qt.font({ family: Theme.defaultFamily, pixelSize: 14, weight: Font.DemiBold })
                        color: Theme.ink
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 104
                        radius: 14
                        color: Theme.white
                        border.color: openingEditor.activeFocus ? Theme.accent : Theme.stroke
                        TextArea {
                            id: openingEditor
                            objectName: "conversationOpening"
                            anchors.fill: parent
                            anchors.margins: 10
                            padding: 0
                            background: null
                            text: sheet.opening
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            font.pixelSize: 14
                            color: Theme.ink
                            Accessible.role: Accessible.EditableText
                            Accessible.name: "Your opening thought"
                            onTextChanged: if (text !== sheet.opening) sheet.opening = text
                        }
                    }
                }
                ColumnLayout {
                    visible: sheet.keepsakes.length > 0
                    spacing: 10
                    Layout.fillWidth: true
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            text: "Bring a little thing, if it helps"
                            textFormat: Text.PlainText
                            font: Qt.font({ family: Theme.defaultFamily, pixelSize: 14, weight: Font.DemiBold })
                            color: Theme.ink
                            Layout.fillWidth: true
                        }
                        StateText {
                            objectName: "keepsakeSelectionCount"
                            text: sheet.selectedIDs.length + " of " + DossierRules.maximumSelectedKeepsakes()
                            font: Qt.font({ family: Theme.defaultFamily, pixelSize: 11 })
                        }
                    }
                    StateText {
                        Layout.fillWidth: true
                        text: "Only keepsakes you select are copied into this draft. Tolva can also use the private context you've already enabled."
                        font: Qt.font({ family: Theme.defaultFamily, pixelSize: 11 })
                    }
                    Repeater {
                        model: sheet.keepsakes
                        PressButton {
                            id: keepsakeRow
                            required property var modelData
                            readonly property bool chosen: sheet.selectedIDs.indexOf(keepsakeRow.modelData.id) >= 0
                            objectName: "conversationKeepsake." + keepsakeRow.modelData.id
                            text: (keepsakeRow.chosen ? "Remove" : "Include") + " keepsake: " + keepsakeRow.modelData.text
                            focusPolicy: Qt.StrongFocus
                            enabled: keepsakeRow.chosen || sheet.selectedIDs.length < DossierRules.maximumSelectedKeepsakes()
                            Layout.fillWidth: true
                            implicitHeight: rowContent.implicitHeight + 28
                            Accessible.selected: keepsakeRow.chosen
                            onClicked: sheet.selectedIDs = DossierRules.toggledKeepsake(sheet.selectedIDs, keepsakeRow.modelData.id)
                            background: Rectangle {
                                radius: 14
                                color: Theme.white
                                opacity: keepsakeRow.enabled ? 1 : 0.5
                                border.width: 1
                                border.color: keepsakeRow.chosen ? Theme.withOpacity(Theme.accent, 0.5) : Theme.stroke
                            }
                            contentItem: Item {
                                RowLayout {
                                    id: rowContent
                                    x: 14
                                    y: 14
                                    width: parent.width - 28
                                    spacing: 12
                                    Symbol {
                                        Layout.alignment: Qt.AlignTop
                                        name: keepsakeRow.chosen ? "checkmark.circle.fill" : "circle"
                                        tint: keepsakeRow.chosen ? Theme.accent : Theme.mutedInk
                                        size: 18
                                    }
                                    ColumnLayout {
                                        spacing: 6
                                        Layout.fillWidth: true
                                        StateText { Layout.fillWidth: true; text: keepsakeRow.modelData.text; font: Theme.serif(14); color: Theme.ink }
                                        StateText {
                                            Layout.fillWidth: true
                                            text: keepsakeRow.modelData.sourceLabel + " \u00b7 " + keepsakeRow.modelData.dateText
                                            font: Qt.font({ family: Theme.defaultFamily, pixelSize: 10 })
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                ColumnLayout {
                    spacing: 10
                    Layout.fillWidth: true
                    Layout.bottomMargin: 24
                    TextButton {
                        objectName: "conversationPreviewToggle"
                        flat: true
                        padding: 0
                        text: "Preview the full draft"
                        icon.source: "image://symbol/" + (sheet.showsPreview ? "chevron.down" : "chevron.right") + "/" + Theme.mutedInk.toString().substring(1)
                        icon.width: 10
                        icon.height: 10
                        font: Qt.font({ family: Theme.defaultFamily, pixelSize: 12, weight: Font.Medium })
                        palette.buttonText: Theme.mutedInk
                        onClicked: sheet.showsPreview = !sheet.showsPreview
                    }
                    TextEdit {
                        objectName: "conversationPreview"
                        visible: sheet.showsPreview
                        Layout.fillWidth: true
                        text: sheet.draftText
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: 12
                        color: Theme.ink
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.stroke }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 24
            spacing: 12
            RowLayout {
                objectName: "existingDraftNotice"
                visible: sheet.hasExistingDraft && !sheet.isOpening
                Layout.fillWidth: true
                StateText {
                    Layout.fillWidth: true
                    text: "Your current Tolva draft is still there. Finish or clear it before starting this one."
                    font: Qt.font({ family: Theme.defaultFamily, pixelSize: 11 })
                }
                TextButton {
                    objectName: "returnToDraft"
                    text: "Return to draft"
                    onClicked: {
                        sheet.appModel.selectedTab = AppModel.SignedInTab.chat
                        sheet.close()
                    }
                }
            }
            StateText {
                objectName: "conversationError"
                visible: sheet.error.length > 0
                Layout.fillWidth: true
                text: sheet.error
                color: Theme.accent
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 11 })
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                Symbol { name: "lock.fill"; tint: Theme.mutedInk; size: 11 }
                StateText {
                    Layout.fillWidth: true
                    text: LinuxWording.text("Private on this Mac. You send when ready.")
                    font: Qt.font({ family: Theme.defaultFamily, pixelSize: 11 })
                }
                ModelButton {
                    objectName: "openPrivateChat"
                    text: sheet.isOpening ? "Opening\u2026" : "Open private chat"
                    symbol: "arrow.right"
                    enabled: DossierRules.canOpenConversation(sheet.isOpening, sheet.hasExistingDraft, sheet.appModel.isSendingMessage, sheet.opening)
                    opacity: DossierRules.dimsOpenButton(sheet.hasExistingDraft, sheet.appModel.isSendingMessage) ? 0.5 : 1
                    onClicked: {
                        sheet.isOpening = true
                        sheet.appModel.people.openConversationAbout(sheet.person.name ?? "", sheet.draftText)
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The left pane: connecting the Messages database (a copy chosen through the file chooser,
// remembered), why it could not be read, and once connected the contacts control, the people
// map button with its progress, and the conversations behind "Fine-tune a conversation".
Rectangle {
    id: pane
    required property CompanionState screen
    readonly property MessagesCompanionController controller: screen.controller
    readonly property AppModel appModel: screen.appModel
    readonly property string access: controller.accessState.kind
    readonly property string contacts: controller.contactsAccessState.kind
    readonly property bool leadsWithChoosing: !appModel.messagesCompanion.databaseFound

    objectName: "conversationPane"
    color: Qt.rgba(1, 1, 1, 0.32)
    // The error card names what was found at the path: a copy may have come or gone since.
    onAccessChanged: if (access === "failed") appModel.messagesCompanion.checkDatabase()

    FileChooser {
        id: databaseChooser
        objectName: "databaseChooser"
        title: "Choose a copy of a Messages database"
        currentFolder: pane.appModel.messagesCompanion.databaseFolder
        nameFilters: ["Messages database (*.db)", "All files (*)"]
        onAccepted: pane.appModel.messagesCompanion.useDatabase(pane.controller, selectedFile)
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        ColumnLayout {
            width: scroll.availableWidth - 40
            x: 20
            y: 20
            spacing: 14

            Text {
                text: "MESSAGE THREADS"
                textFormat: Text.PlainText
                font: Theme.rounded(13, Font.Bold)
                color: Theme.mutedInk
                Accessible.role: Accessible.Heading
                Accessible.name: "Message threads"
            }

            // Before the first connect.
            CompanionCard {
                objectName: "connectCard"
                visible: pane.access === "notConnected"
                fill: Qt.rgba(1, 1, 1, 0.72)
                Layout.fillWidth: true
                Symbol { name: "message.fill"; tint: Theme.accent; size: 24 }
                CardText { text: LinuxWording.text("Connect this Mac"); size: 16; weight: Font.Bold; tint: Theme.ink }
                CardText {
                    text: "Choose a conversation locally. Velmora Local analyzes only messages you sent and never changes anything in Messages."
                    size: 12
                }
                DatabasePathLine {
                    path: pane.appModel.messagesCompanion.databasePath
                    found: !pane.leadsWithChoosing
                }
                // Where no database is at the usual place, choosing a copy comes first; the
                // usual place is still read when the user connects.
                Flow {
                    spacing: 8
                    Layout.fillWidth: true
                    CompanionButton {
                        objectName: "chooseDatabaseButton"
                        visible: pane.leadsWithChoosing
                        text: "Choose Messages database\u2026"
                        symbol: "folder"
                        onClicked: databaseChooser.open()
                    }
                    CompanionButton {
                        objectName: "connectMessagesButton"
                        text: "Connect Messages"
                        kind: pane.leadsWithChoosing ? "bordered" : "prominent"
                        onClicked: pane.controller.connect()
                    }
                    CompanionButton {
                        objectName: "chooseCopyButton"
                        visible: !pane.leadsWithChoosing
                        text: "Choose a copy\u2026"
                        kind: "bordered"
                        symbol: "folder"
                        onClicked: databaseChooser.open()
                    }
                }
            }

            RowLayout {
                id: reading
                objectName: "readingConversations"
                visible: pane.access === "loading"
                spacing: 10
                BusyIndicator { running: reading.visible; Layout.preferredWidth: 16; Layout.preferredHeight: 16; Accessible.ignored: true }
                CardText { text: "Reading conversation titles\u2026"; weight: Font.DemiBold; Layout.fillWidth: false }
            }

            // A connect that failed, whatever the reason.
            CompanionCard {
                objectName: "accessErrorCard"
                visible: pane.access === "failed"
                fill: Theme.withOpacity(Theme.accentSoft, 0.34)
                outline: "transparent"
                Layout.fillWidth: true
                RowLayout {
                    spacing: 8
                    Symbol { name: "lock.trianglebadge.exclamationmark.fill"; tint: Theme.ink; size: 14 }
                    // Only a refused read is about access; a missing or unreadable file is not.
                    CardText {
                        objectName: "accessErrorTitle"
                        text: pane.controller.accessState.needsAccess ? "Messages access needed" : "Messages database not available"
                        size: 14
                        weight: Font.Bold
                        tint: Theme.ink
                    }
                }
                CardText {
                    objectName: "accessErrorMessage"
                    text: LinuxWording.text(pane.controller.accessState.message)
                }
                DatabasePathLine {
                    path: pane.appModel.messagesCompanion.databasePath
                    found: pane.appModel.messagesCompanion.databaseFound
                    tried: true
                }
                Flow {
                    spacing: 8
                    Layout.fillWidth: true
                    CompanionButton {
                        objectName: "chooseDatabaseAfterErrorButton"
                        text: LinuxWording.text("Open Full Disk Access")
                        symbol: "folder"
                        onClicked: databaseChooser.open()
                    }
                    CompanionButton {
                        objectName: "tryAgainButton"
                        text: "Try again"
                        kind: "bordered"
                        onClicked: pane.controller.connect()
                    }
                }
            }

            // Connected.
            ColumnLayout {
                objectName: "conversationList"
                visible: pane.access === "connected"
                spacing: 10
                Layout.fillWidth: true

                ContactsControl {
                    controller: pane.controller
                    contactsFolder: pane.appModel.messagesCompanion.contactsFolder
                    Layout.fillWidth: true
                }

                PressButton {
                    id: mapButton
                    objectName: "peopleMapButton"
                    readonly property bool busy: pane.controller.isAnalyzing
                    text: MessagesRules.peopleMapButtonTitle(busy, pane.controller.peopleMapCandidates.length > 0)
                    enabled: MessagesRules.peopleMapButtonEnabled(busy, pane.controller.analyzableConversationCount,
                                                                  pane.contacts === "available",
                                                                  pane.appModel.relationshipPeople.length > 0)
                    focusPolicy: Qt.StrongFocus
                    opacity: enabled ? 1 : 0.55
                    Layout.fillWidth: true
                    implicitHeight: mapRow.implicitHeight + 20
                    onClicked: pane.appModel.messagesCompanion.buildPeopleMap(pane.controller)
                    background: Rectangle {
                        radius: 11
                        color: Theme.accent
                        border.width: 0
                        border.color: Theme.withOpacity(Theme.white, 0.8)
                        SoftShadow {
                            anchors.fill: parent
                            z: -1
                            radius: 11
                            color: Theme.withOpacity(Theme.accent, 0.18)
                            blur: 7
                            offsetY: 3
                        }
                    }
                    contentItem: RowLayout {
                        id: mapRow
                        spacing: 8
                        BusyIndicator { visible: mapButton.busy; running: mapButton.busy; Layout.preferredWidth: 16; Layout.preferredHeight: 16; Accessible.ignored: true }
                        Symbol { visible: !mapButton.busy; name: "sparkles.rectangle.stack.fill"; tint: Theme.white; size: 15 }
                        Text {
                            text: mapButton.text
                            textFormat: Text.PlainText
                            font: Theme.rounded(14, Font.DemiBold)
                            color: Theme.white
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                }

                AnalysisProgress {
                    controller: pane.controller
                    Layout.fillWidth: true
                }

                CardText {
                    text: "Tolva recognizes Contact-backed one-to-one threads, learns only from messages you sent, and prepares one review. Nothing is uploaded."
                    size: 10
                }

                PressButton {
                    id: disclosure
                    objectName: "fineTuneDisclosure"
                    text: "Fine-tune a conversation"
                    focusPolicy: Qt.StrongFocus
                    reportsChoice: true
                    choiceActive: pane.screen.isShowingConversationDetails
                    onClicked: pane.screen.isShowingConversationDetails = !pane.screen.isShowingConversationDetails
                    background: Item {}
                    contentItem: RowLayout {
                        spacing: 6
                        Symbol { name: pane.screen.isShowingConversationDetails ? "chevron.down" : "chevron.right"; tint: Theme.mutedInk; size: 10 }
                        Symbol { name: "slider.horizontal.3"; tint: Theme.mutedInk; size: 12 }
                        Text {
                            text: disclosure.text
                            textFormat: Text.PlainText
                            font: Theme.rounded(11, Font.Bold)
                            color: Theme.mutedInk
                        }
                    }
                }

                ColumnLayout {
                    visible: pane.screen.isShowingConversationDetails
                    spacing: 10
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    TextField {
                        objectName: "conversationSearchField"
                        placeholderText: "Search people or threads"
                        text: pane.controller.searchText
                        onTextEdited: pane.controller.searchText = text
                        font: Theme.rounded(12, Font.Medium)
                        Layout.fillWidth: true
                        Accessible.role: Accessible.EditableText
                        Accessible.name: placeholderText
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.preferredHeight: rows.height
                        ListView {
                            id: rows
                            // A little wider and taller than the rows: the chosen row's scale and
                            // shadow stay inside the clip.
                            readonly property real room: 8
                            objectName: "conversationRows"
                            x: -room
                            width: parent.width + room * 2
                            height: Math.min(470, contentHeight + topMargin + bottomMargin)
                            topMargin: 4
                            bottomMargin: 12
                            clip: true
                            spacing: 8
                            reuseItems: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: pane.controller.filteredConversations
                            delegate: ConversationRow {
                                required property var modelData
                                x: rows.room
                                width: rows.width - rows.room * 2
                                conversation: modelData
                                controller: pane.controller
                                reduceMotion: pane.screen.reduceMotion
                            }
                        }
                    }
                }
            }
            Item { Layout.preferredHeight: 20 }
        }
    }
}

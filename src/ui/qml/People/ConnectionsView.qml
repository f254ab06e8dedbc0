import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The people screen: a fixed header over a scrolling column of the hero (with the
// relationship canvas) and the people area: loading, empty, or the directory beside the
// selected person. The controller projects the people while this screen is shown.
Item {
    id: screen
    required property AppModel appModel
    property bool reduceMotion: DesktopPreferences.reduceMotion
    readonly property string area: appModel.people.peopleArea
    // The directory and the selected person side by side when both fit.
    readonly property bool wide: column.width >= 314 + 18 + 360

    objectName: "connectionsView"
    Accessible.role: Accessible.Pane
    Accessible.name: "People"

    Component.onCompleted: appModel.people.screenShown = visible
    Component.onDestruction: if (appModel) appModel.people.screenShown = false
    // Kept while another tab is shown: the people are projected only while this one is, and its
    // sheets go when it does, as they would with the screen.
    onVisibleChanged: {
        appModel.people.screenShown = visible
        if (visible) {
            messagesSheet.active = messagesSheet.wanted
        } else {
            messagesSheet.active = false
            keepsakeEditor.active = false
            conversationSheet.active = false
            linkSheet.active = false
        }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.backgroundTop }
            GradientStop { position: 1.0; color: Theme.backgroundBottom }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PeopleHeader {
            appModel: screen.appModel
            Layout.fillWidth: true
            Layout.leftMargin: 30
            Layout.rightMargin: 30
            Layout.topMargin: 18
        }

        ScrollView {
            id: scroll
            objectName: "peopleScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            Item {
                width: scroll.availableWidth
                implicitHeight: column.implicitHeight + 52

                ColumnLayout {
                    id: column
                    width: Math.min(parent.width - 60, 1180)
                    x: (parent.width - width) / 2
                    y: 26
                    spacing: 20

                    PeopleHero {
                        appModel: screen.appModel
                        reduceMotion: screen.reduceMotion
                        // The Messages companion's sheet covers the whole screen.
                        covered: screen.appModel.people.isShowingMessagesSource
                        Layout.fillWidth: true
                    }
                    LoadingPeopleState {
                        visible: screen.area === "loading"
                        Layout.fillWidth: true
                    }
                    Loader {
                        active: screen.area === "empty"
                        visible: active
                        Layout.fillWidth: true
                        sourceComponent: EmptyPeopleState { appModel: screen.appModel }
                    }
                    GridLayout {
                        objectName: "peopleDirectoryAndPerson"
                        visible: screen.area === "directory"
                        columns: screen.wide ? 2 : 1
                        columnSpacing: 18
                        rowSpacing: 18
                        Layout.fillWidth: true
                        PeopleDirectory {
                            appModel: screen.appModel
                            reduceMotion: screen.reduceMotion
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: screen.wide ? 314 : column.width
                        }
                        PersonDossier {
                            appModel: screen.appModel
                            reduceMotion: screen.reduceMotion
                            visible: screen.area === "directory"
                            Layout.alignment: Qt.AlignTop
                            Layout.fillWidth: true
                            onConversationRequested: person => conversationSheet.openFor(person)
                            onKeepsakeEditorRequested: (person, keepsake) => keepsakeEditor.openFor(person, keepsake)
                            onProfileLinkRequested: person => linkSheet.openFor(person)
                        }
                    }
                    PrivacyFooter {
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }

    // The sheets are made the first time they are asked for, not with the screen, so the screen
    // opens at once; once made they stay for the screen's life. Each loader spans the screen:
    // a sheet sizes itself by its parent.
    Loader {
        id: messagesSheet
        readonly property bool wanted: screen.appModel.people.isShowingMessagesSource
        anchors.fill: parent
        active: false
        onWantedChanged: if (wanted && screen.visible) active = true
        Component.onCompleted: if (wanted && screen.visible) active = true
        sourceComponent: MessagesCompanionSheet {
            appModel: screen.appModel
            reduceMotion: screen.reduceMotion
        }
    }
    // The sheets the dossier opens; each starts afresh for the person it opens for.
    Loader {
        id: keepsakeEditor
        objectName: "keepsakeEditor"
        anchors.fill: parent
        active: false
        function openFor(person, keepsake) {
            active = true
            const sheet = item as KeepsakeEditorSheet
            sheet.openFor(person, keepsake)
        }
        sourceComponent: KeepsakeEditorSheet {
            appModel: screen.appModel
        }
    }
    Loader {
        id: conversationSheet
        anchors.fill: parent
        active: false
        function openFor(person) {
            active = true
            const sheet = item as PeopleConversationSheet
            sheet.openFor(person)
        }
        sourceComponent: PeopleConversationSheet {
            appModel: screen.appModel
        }
    }
    Loader {
        id: linkSheet
        anchors.fill: parent
        active: false
        function openFor(person) {
            active = true
            const sheet = item as PersonLinkSheet
            sheet.openFor(person)
        }
        sourceComponent: PersonLinkSheet {
            appModel: screen.appModel
        }
    }
}

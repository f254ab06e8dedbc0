import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The selected person's dossier: hero, conversation doorway, keepsakes, moments, what Tolva is
// noticing, and the sources group. Every section is always there and decides its own empty look.
ColumnLayout {
    id: dossier
    required property AppModel appModel
    property bool reduceMotion: false
    readonly property var person: appModel.people.dossier

    // What the sections ask the screen to open; the screen presents the sheets.
    signal conversationRequested(var person)
    signal keepsakeEditorRequested(var person, var keepsake)
    signal profileLinkRequested(var person)

    objectName: "personDossier"
    spacing: 16

    DossierHero {
        appModel: dossier.appModel
        person: dossier.person
        Layout.fillWidth: true
        onProfileLinkRequested: dossier.profileLinkRequested(dossier.person)
    }
    ConversationDoorway {
        person: dossier.person
        Layout.fillWidth: true
        onClicked: dossier.conversationRequested(dossier.person)
    }
    KeepsakesCard {
        appModel: dossier.appModel
        person: dossier.person
        Layout.fillWidth: true
        onEditorRequested: keepsake => dossier.keepsakeEditorRequested(dossier.person, keepsake)
    }
    PersonMoments {
        appModel: dossier.appModel
        person: dossier.person
        Layout.fillWidth: true
    }
    // The last two sections sit below the fold of a page just opened: they are made once its
    // first frame is on screen, a frame later.
    property bool restMade: false
    Connections {
        target: dossier.Window.window
        enabled: !dossier.restMade
        function onFrameSwapped() { dossier.restMade = true }
    }
    Loader {
        active: dossier.restMade
        visible: active
        Layout.fillWidth: true
        sourceComponent: LearningPanel {
            appModel: dossier.appModel
            person: dossier.person
        }
    }
    Loader {
        active: dossier.restMade
        visible: active
        Layout.fillWidth: true
        sourceComponent: SourcesGroup {
            appModel: dossier.appModel
            person: dossier.person
            reduceMotion: dossier.reduceMotion
        }
    }
}

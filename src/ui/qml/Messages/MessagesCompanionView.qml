import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The Messages companion screen: the header over the conversation pane and the replay pane.
// It owns one companion controller for its lifetime; every save goes through the application
// controller, and forgetting or clearing people asks first.
Item {
    id: companionScreen
    required property AppModel appModel
    property bool reduceMotion: false
    // Made once for this screen; it lives as long as the screen.
    readonly property MessagesCompanionController controller: appModel.messagesCompanion.makeCompanionController(companionScreen)
    // The view-state values the panes share.
    readonly property CompanionState companionState: CompanionState {
        appModel: companionScreen.appModel
        controller: companionScreen.controller
        reduceMotion: companionScreen.reduceMotion
        pulse: pulseSwing.value
    }
    property bool isInterfaceReady: false

    objectName: "messagesCompanionView"
    Accessible.role: Accessible.Pane
    Accessible.name: "Messages companion"

    // The pulse: 1.8 s each way for the life of the screen unless motion is reduced; the
    // header's mark and the identity bridge follow it. It steps when the pet in the header
    // does, so they redraw in the same frames, and holds while the window cannot be seen.
    OnScreen {
        id: onScreen
        item: companionScreen
    }
    SlowSwing {
        id: pulseSwing
        objectName: "companionPulse"
        duration: 1800
        steps: 12
        interval: 0
        running: companionScreen.companionState.heroPulse && !companionScreen.reduceMotion
        paused: !onScreen.shown
    }
    Connections {
        target: header.petAnimator
        function onFrameChanged() { pulseSwing.step() }
    }

    Component.onCompleted: {
        appModel.messagesCompanion.checkDatabase()
        appModel.messagesCompanion.reconnectChosenDatabase(controller)
        companionState.syncSelectedPerson()
        companionState.refreshPhotoReferences()
        companionState.startAutomaticPeopleMapIfReady()
        isInterfaceReady = true
        companionState.heroPulse = !reduceMotion
    }

    // Reactions run after the update that changed what they watch, once per update: a
    // contacts state that passes through "available" on its way to "loading" starts nothing.
    Connections {
        target: companionScreen.controller
        function onSelectedConversationIDChanged() { Qt.callLater(companionScreen.companionState.syncSelectedPerson) }
        function onContactPresentationsChanged() {
            Qt.callLater(companionScreen.companionState.syncSelectedPerson)
            Qt.callLater(companionScreen.companionState.startAutomaticPeopleMapIfReady)
        }
        function onContactsAccessStateChanged() { Qt.callLater(companionScreen.companionState.startAutomaticPeopleMapIfReady) }
        function onAccessStateChanged() { Qt.callLater(companionScreen.companionState.startAutomaticPeopleMapIfReady) }
        function onSelectedPhotoItemsChanged() { Qt.callLater(companionScreen.companionState.refreshPhotoReferences) }
        function onLinkedPhotoAssetIdentifiersChanged() { Qt.callLater(companionScreen.companionState.refreshPhotoReferences) }
    }
    Connections {
        target: companionScreen.appModel
        function onRelationshipPeopleChanged() {
            Qt.callLater(companionScreen.companionState.syncSelectedPerson)
            Qt.callLater(companionScreen.companionState.refreshPhotoReferences)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.backgroundTop
    }

    ColumnLayout {
        id: frame
        width: parent.width
        height: parent.height
        spacing: 0
        opacity: companionScreen.isInterfaceReady ? 1 : 0
        y: companionScreen.isInterfaceReady || companionScreen.reduceMotion ? 0 : 8
        Behavior on opacity { enabled: !companionScreen.reduceMotion; NumberAnimation { duration: 420; easing.type: Easing.OutCubic } }
        Behavior on y { enabled: !companionScreen.reduceMotion; NumberAnimation { duration: 420; easing.type: Easing.OutCubic } }

        CompanionHeader {
            id: header
            controller: companionScreen.controller
            pulse: companionScreen.companionState.pulse
            reduceMotion: companionScreen.reduceMotion
            Layout.fillWidth: true
        }
        Rectangle { color: Theme.stroke; Layout.fillWidth: true; Layout.preferredHeight: 1 }
        RowLayout {
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            ConversationPane {
                screen: companionScreen.companionState
                Layout.preferredWidth: 380
                Layout.fillHeight: true
            }
            Rectangle { color: Theme.stroke; Layout.preferredWidth: 1; Layout.fillHeight: true }
            ReplayPane {
                screen: companionScreen.companionState
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }
    }

    ConfirmationDialog {
        objectName: "clearConfirmation"
        title: "Remove every saved person and saved context note?"
        message: "This removes local names, aliases, thread links, chosen Photo references, and reviewed context. It never changes Messages, Photos, or Tolva chat history."
        actionText: "Remove people and context"
        visible: companionScreen.companionState.isShowingClearConfirmation
        onConfirmed: companionScreen.appModel.people.clearPeople()
        onClosed: companionScreen.companionState.isShowingClearConfirmation = false
    }
    ConfirmationDialog {
        objectName: "forgetConfirmation"
        title: MessagesRules.forgetTitle(companionScreen.companionState.personPendingRemoval ? companionScreen.companionState.personPendingRemoval.name : "")
        message: "Tolva will stop connecting this name, its aliases, the Messages thread, and chosen Photo references. Your Messages, Photos, and Tolva chat history stay untouched."
        actionText: "Forget person and linked context"
        visible: companionScreen.companionState.personPendingRemoval !== null
        onConfirmed: if (companionScreen.companionState.personPendingRemoval) companionScreen.appModel.people.removePerson(companionScreen.companionState.personPendingRemoval.id)
        onClosed: companionScreen.companionState.personPendingRemoval = null
    }
}

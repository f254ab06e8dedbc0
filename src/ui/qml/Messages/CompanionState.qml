import QtQuick
import Velmora.App

// The companion screen's state as its panes share it: the application controller, the
// screen's companion controller, the view-state values and the screen's reactions.
QtObject {
    id: state
    required property AppModel appModel
    required property MessagesCompanionController controller
    property bool reduceMotion: false
    property bool heroPulse: false
    // Where the pulse is, 0 to 1 and back, while heroPulse holds.
    property real pulse: 0
    property bool isShowingClearConfirmation: false
    property var personPendingRemoval: null
    // The conversations show from the start; the disclosure can fold them away.
    property bool isShowingConversationDetails: true

    function syncSelectedPerson() { state.appModel.messagesCompanion.syncSelectedPerson(state.controller) }
    function refreshPhotoReferences() { state.appModel.messagesCompanion.refreshPhotoReferences(state.controller) }
    function startAutomaticPeopleMapIfReady() {
        state.appModel.messagesCompanion.startAutomaticPeopleMapIfReady(state.controller)
    }
}

import QtQuick
import Velmora.App
import Velmora.Ui

// The chat screen's view state and what its parts read, derived once. The screen hands it to
// its parts as their `chat`, a type of its own so that tools check every name the parts read.
QtObject {
    id: screenState
    required property AppModel appModel
    property bool showsContextRail: false
    property bool hasContextRailToggle: true
    signal toggleContextRail()

    // View state.
    property bool showsChatTools: false
    property bool showsComposerTools: false
    property bool showsRuntimeControls: false
    property bool showsStatusDetails: false
    property bool showsAssistantDetails: false
    property bool showsLocalChatGPTFinder: false

    // What the parts read, derived once here.
    readonly property var status: appModel.localModelStatus
    readonly property bool modelReady: status.kind === "ready"
    readonly property bool modelInstalled: status.isInstalled ?? (modelReady || status.kind === "installedButRuntimeUnavailable")
    readonly property bool localReplyPath: !ViewRules.isLane(appModel.selectedConversationSource, "velmora")
                                           || appModel.selectedVelmoraReplyPath === AppModel.VelmoraReplyPath.localTolva
    readonly property bool hasVerifiedLocalReply: appModel.models.hasVerifiedLocalReply
    readonly property bool hasRecovery: appModel.localRecoveryState !== undefined && appModel.localRecoveryState !== null
    // The models facet knows the models the user added as well as the catalog's.
    readonly property string matchingPreset: appModel.models.matchingRuntimePreset
    readonly property string modelSwitcherTitle: ChatRules.modelSwitcherTitle(!localReplyPath)
    readonly property string modelSwitcherSubtitle: ChatRules.modelSwitcherSubtitle(
        !localReplyPath, status.kind ?? "", modelInstalled, hasVerifiedLocalReply,
        appModel.models.installedSelectableLocalModels.length > 0)
    readonly property string visibleAssistantWarning: ChatRules.visibleAssistantWarning(appModel.assistantWarning, hasRecovery)
    // Read by the tools panel only; not worked out on every streamed token while it is closed.
    readonly property bool hasAssistantReplyDetails: showsChatTools && ChatRules.hasAssistantReplyDetails(appModel.messages)
    readonly property bool hasComposerTools: appModel.chat.localPlaygroundStarters.length > 0
                                             || appModel.chat.localReplyLenses.length > 0
                                             || (localReplyPath && (!!appModel.activeLocalPlaygroundStarter || !!appModel.activeLocalReplyLens))
    readonly property string timelineStamp: showsChatTools ? ChatRules.timelineStamp(appModel.messages) : ""
    readonly property bool showsPeopleIntro: ChatRules.showsPeopleIntro(
        appModel.peopleConversationName, ViewRules.isLane(appModel.selectedConversationSource, "privateTolva"), appModel.messages)

    // Focus moves belong to the screen, which answers these.
    signal composerFocusCleared()
    signal composerFocusRequested()
    function clearComposerFocus() { composerFocusCleared() }
    function focusComposer() { composerFocusRequested() }
    function selectTab(tab) { clearComposerFocus(); appModel.selectedTab = tab }
    function writeDraft(text) {
        if (appModel.draft === text)
            return
        appModel.draft = text
        appModel.chat.reconcileLocalPlaygroundStarterDraft()
    }
    function sendComposerDraftFromKeyboard() {
        if (ChatRules.sendsFromKeyboard(appModel.chat.canSendMessages,
                                        appModel.isSendingMessage, appModel.draft))
            appModel.chat.send()
    }
    function openPrivateThread() {
        appModel.chat.openLocalThread("PRIVATE_TOLVA")
        appModel.chat.abandonInferenceConnection()
    }
    function openSourceLink(link) {
        const tab = ChatRules.tabForLink(link)
        if (tab === "profile") appModel.selectedTab = AppModel.SignedInTab.profile
        else if (tab === "models") appModel.selectedTab = AppModel.SignedInTab.models
    }
}

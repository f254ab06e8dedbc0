#pragma once
#include <QCoroTask>
#include <QDateTime>
#include <QVariant>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/chat_state.h"
#include "app/chat/people_context.h"
#include "app/chat/reply_lenses.h"
#include "app/chat/turn_rules.h"
#include "assistant/turn_planner.h"
#include "inference/local_model_status.h"
#include "storage/local_conversation_session.h"

namespace velmora::app {

class AppModel;
class AppServices;
class EnginePreload;
class WorkspaceFacet;

// The conversation: sending on the private and server lanes, local sessions and lanes,
// starters and reply lenses, the room's status texts and the start-up runtime probe.
// Reached from QML as appModel.chat.
class ChatFacet final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canSendMessages READ canSendMessages NOTIFY chatStateChanged)
    Q_PROPERTY(QString disabledSendMessage READ disabledSendMessage NOTIFY chatStateChanged)
    Q_PROPERTY(bool isComposerImageRequest READ isComposerImageRequest NOTIFY chatStateChanged)
    Q_PROPERTY(bool canResendLastUserMessage READ canResendLastUserMessage NOTIFY lastUserMessageChanged)
    Q_PROPERTY(QString lastUserMessageText READ lastUserMessageText NOTIFY lastUserMessageChanged)
    Q_PROPERTY(QString activeThreadLaneTitle READ activeThreadLaneTitle NOTIFY chatStateChanged)
    Q_PROPERTY(QString activeThreadLaneSubtitle READ activeThreadLaneSubtitle NOTIFY chatStateChanged)
    Q_PROPERTY(QString activeThreadLaneSystemImage READ activeThreadLaneSystemImage NOTIFY chatStateChanged)
    Q_PROPERTY(QString localTolvaAvailabilityLabel READ localTolvaAvailabilityLabel NOTIFY chatStateChanged)
    Q_PROPERTY(QString composerPlaceholder READ composerPlaceholder NOTIFY chatStateChanged)
    Q_PROPERTY(QString roomEngineSummary READ roomEngineSummary NOTIFY chatStateChanged)
    Q_PROPERTY(QStringList roomIdentityHighlights READ roomIdentityHighlights NOTIFY chatStateChanged)
    Q_PROPERTY(QStringList thinkingStatusHighlights READ thinkingStatusHighlights NOTIFY chatStateChanged)
    Q_PROPERTY(QVariantList localPlaygroundStarters READ localPlaygroundStarters NOTIFY chatStateChanged)
    Q_PROPERTY(QVariantList localReplyLenses READ localReplyLenses NOTIFY chatStateChanged)
    Q_PROPERTY(QVariant activeLocalThreadMemoryState READ activeLocalThreadMemoryState NOTIFY chatStateChanged)
    Q_PROPERTY(QVariant activeLocalReplyLensState READ activeLocalReplyLensState NOTIFY chatStateChanged)
    Q_PROPERTY(QVariant activeLocalPlaygroundStarterDraftState READ activeLocalPlaygroundStarterDraftState NOTIFY chatStateChanged)
    Q_PROPERTY(bool hasSoloThread READ hasSoloThread NOTIFY chatStateChanged)
    Q_PROPERTY(bool hasLocalChatGPTUpload READ hasLocalChatGPTUpload NOTIFY chatStateChanged)
    Q_PROPERTY(QVariant localTolvaReadSource READ localTolvaReadSource NOTIFY chatStateChanged)
    Q_PROPERTY(QString localRetrievalSummary READ localRetrievalSummary NOTIFY chatStateChanged)
    Q_PROPERTY(QStringList localRetrievalHighlights READ localRetrievalHighlights NOTIFY chatStateChanged)
    Q_PROPERTY(QStringList velmoraSignals READ velmoraSignals NOTIFY chatStateChanged)

public:
    ChatFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace);
    ~ChatFacet() override;

    // The state the chat rules read, taken from the controller now.
    chat::ChatState state() const;
    // The same as the views read it: made once per chatStateChanged (reading the active model
    // and its benchmark is not free), with the workspace's unsignalled fields read afresh.
    const chat::ChatState& viewState() const;
    const std::vector<records::ChatBubble>& messagesValue() const;
    const std::vector<storage::LocalConversationSession>& localSessionsValue() const;

    bool canSendMessages() const;
    QString disabledSendMessage() const;
    bool isComposerImageRequest() const;
    bool canResendLastUserMessage() const;
    QString lastUserMessageText() const;
    QString activeThreadLaneTitle() const;
    QString activeThreadLaneSubtitle() const;
    QString activeThreadLaneSystemImage() const;
    QString localTolvaAvailabilityLabel() const;
    QString composerPlaceholder() const;
    QString roomEngineSummary() const;
    QStringList roomIdentityHighlights() const;
    QStringList thinkingStatusHighlights() const;
    QVariantList localPlaygroundStarters() const;
    QVariantList localReplyLenses() const;
    QVariant activeLocalThreadMemoryState() const;

    // What the context rail and the composer read (chat_context.cpp).
    QVariant activeLocalReplyLensState() const;
    QVariant activeLocalPlaygroundStarterDraftState() const;
    bool hasSoloThread() const;
    bool hasLocalChatGPTUpload() const;
    QVariant localTolvaReadSource() const;
    QString localRetrievalSummary() const;
    QStringList localRetrievalHighlights() const;
    // The titles of the context signals a lane draws on ("PRIVATE_TOLVA", "VELMORA", ...).
    Q_INVOKABLE QStringList activeSignals(const QString& source) const;
    // activeSignals of the server lane, as a property so views follow the settings and snapshot.
    QStringList velmoraSignals() const;
    std::optional<chat::LocalRecoveryState> localRecoveryStateValue() const { return recoveryState_; }
    std::optional<chat::LocalPlaygroundReplyLens> activeLocalReplyLensValue() const { return activeLens_; }

    // A turn is being prepared or its reply written (or a saved thread is being opened): a new
    // one does not start.
    bool turnInProgress() const { return busy(); }
    // Loads the private model while the application is idle, ahead of the first turn.
    EnginePreload& enginePreload() const { return *enginePreload_; }
    // The start every next private turn's system prompt has, whatever the user writes next: read now, put
    // together on a worker by the returned work. Empty work while no personalization is loaded.
    QCoro::Task<std::function<std::string()>> nextLocalTurnPromptPrefix();

    // Sending (every action is also a Q_INVOKABLE that starts it and returns at once).
    QCoro::Task<> sendCurrentDraft();
    QCoro::Task<> sendPetMessage(QString text);
    QCoro::Task<> resendLastUserMessage();
    QCoro::Task<> stopCurrentGeneration();
    QCoro::Task<> retryPrivateReply();
    QCoro::Task<> resetLocalConversation();
    QCoro::Task<> startFreshConversation();
    QCoro::Task<> retryLastWithVelmora();
    Q_INVOKABLE void send() { start(sendCurrentDraft()); }
    Q_INVOKABLE void sendPet(const QString& text) { start(sendPetMessage(text)); }
    Q_INVOKABLE void resend() { start(resendLastUserMessage()); }
    Q_INVOKABLE void stop() { start(stopCurrentGeneration()); }
    Q_INVOKABLE void retryPrivate() { start(retryPrivateReply()); }
    Q_INVOKABLE void reset() { start(resetLocalConversation()); }
    Q_INVOKABLE void startFresh() { start(startFreshConversation()); }
    Q_INVOKABLE void retryWithVelmora() { start(retryLastWithVelmora()); }

    // Sessions and lanes.
    // Takes the conversation on screen as its session at once; the encrypted write follows on
    // a worker, saves running one at a time in the order asked.
    Q_INVOKABLE void saveActiveLocalSessionIfNeeded();
    // Resumes once every session save asked for so far is written and applied.
    QCoro::Task<> settleSessionSaves();
    void restoreLatestLocalSessionIfAvailable();
    void persistActiveLocalSessionSelection(const std::optional<std::string>& id);
    Q_INVOKABLE void reconcileVelmoraReplyPath();
    QCoro::Task<> startPrivateTolvaThread();
    Q_INVOKABLE void startPrivateThread() { start(startPrivateTolvaThread()); }
    // Drops the service connection so the next private turn starts on a fresh one.
    Q_INVOKABLE void abandonInferenceConnection() { startAbandon(); }
    Q_INVOKABLE void openLocalThread(const QString& source);
    Q_INVOKABLE void selectVelmoraTolvaThread();
    Q_INVOKABLE void selectLocalSession(const QString& sessionID);
    Q_INVOKABLE void deleteLocalSession(const QString& sessionID) { start(deleteStoredSession(sessionID.toStdString())); }
    Q_INVOKABLE void clearLocalChatHistory();
    Q_INVOKABLE void selectAssistantMemoryPolicy(const QString& policy);
    // Turns one kind of personal context ("includeMemories", ...) on or off for the next replies:
    // publishes and stores the settings, then recomputes the lane's labels. An unknown flag changes nothing.
    Q_INVOKABLE void setPersonalizationFlag(const QString& flag, bool enabled);
    Q_INVOKABLE void clearActiveLocalThreadMemory();
    std::vector<records::ChatBubble> makeFreshLocalMessages(const assistant::PersonalizationSnapshot& snapshot) const;

    // Starters and lenses.
    Q_INVOKABLE void applyLocalPlaygroundStarter(const QString& id);
    Q_INVOKABLE void reconcileLocalPlaygroundStarterDraft();
    void forgetLocalPlaygroundStarter() { setActiveStarter(std::nullopt); }
    Q_INVOKABLE void applyLocalReplyLens(const QString& id);
    std::optional<chat::LocalPlaygroundReplyLens> consumeActiveLocalReplyLensForNextLocalReply();

    // The start-up self-probe: runs once per controller when the environment asks for it.
    QCoro::Task<> runDebugRuntimeProbeIfNeeded(std::map<std::string, std::string> environment, std::ostream& out);
    // The process's "TOLVA_RUNTIME_PROBE..." variables, which start-up hands to the probe.
    static std::map<std::string, std::string> probeEnvironment();
    static std::vector<std::string> debugProbeMessages(const std::map<std::string, std::string>& environment);

    // Where people context comes from: the people facet's saved people.
    void setPeopleContextSource(std::shared_ptr<const chat::PeopleContextSource> source);
    std::shared_ptr<const chat::PeopleContextSource> peopleContextSource() const { return people_; }
    // Runs an image request typed in chat; the image facet answers it (a clear refusal without one).
    std::function<QCoro::Task<>(std::string content, bool clearsDraftOnStart)> sendLocalImageRequest;
    // The owner's recent pictures as context documents for a message; none without the image facet.
    std::function<std::vector<vault::LocalDataVaultDocument>(std::string_view content)> recentImageDocuments;
    // Used by the image facet when it answers a picture request.
    std::string ensureActiveLocalSessionID();
    void setRecoveryState(std::optional<chat::LocalRecoveryState> state);

Q_SIGNALS:
    void chatStateChanged();
    // The only texts that follow the timeline; a streamed reply does not re-announce the others.
    void lastUserMessageChanged();

private:
    struct ContextCache;
    const assistant::RetrievalStrategySummary& retrievalSummary() const;
    // The vault and world model as the last turn saw them, with their search indexes;
    // rebuilt off the main thread after either changes.
    QCoro::Task<std::shared_ptr<const ContextCache>> contextCache();
    bool busy() const;
    QCoro::Task<> sendLocalMessage(std::string content, assistant::PersonalizationSnapshot snapshot,
                                   bool clearsDraftOnStart, bool appendsUserMessage);
    QCoro::Task<> sendRemoteMessage(std::string content, assistant::PersonalizationSnapshot snapshot,
                                    bool appendUserMessage, bool clearsDraftWhenAppending);
    QCoro::Task<> routeTurn(std::string content, bool fromComposer);
    // Waits for the last abandon of the connection, so it can never cancel a newer request.
    QCoro::Task<> abandonConnection();
    QCoro::Task<> settleAbandon();
    void startAbandon();
    void start(QCoro::Task<> task);

    // What of the open thread a local prompt carries, taken on the main thread and applied on a
    // worker: nothing under a lens that drops the thread, else what follows the recap's anchor.
    struct LocalPromptHistoryCut {
        bool dropsThread = false;
        // The open session, holding only its anchor.
        std::optional<storage::LocalConversationSession> anchorSession;
        std::vector<records::ChatBubble> applied(const std::vector<records::ChatBubble>& bubbles) const;
    };
    LocalPromptHistoryCut activeLocalPromptHistoryCut(const std::optional<chat::LocalPlaygroundReplyLens>& lens) const;
    struct LocalTurnAssembly;
    // The whole thread as the turn's base; the caller sets the cache.
    LocalTurnAssembly localTurnAssembly(const std::optional<chat::LocalPlaygroundReplyLens>& lens,
                                        const assistant::PersonalizationSnapshot& snapshot) const;
    std::optional<std::string> activeLocalSessionRecap(const std::optional<chat::LocalPlaygroundReplyLens>& lens) const;
    void updateMessage(const std::string& id, const std::string& text, const std::optional<std::string>& thinking,
                       bool preserveExistingThinking);
    void publishMessages(std::vector<records::ChatBubble> messages);
    void handleLocalFailure(const std::exception& error, const std::string& assistantBubbleID, bool timedOut,
                            bool canRetryWithVelmora);
    void recordBenchmarkSuccess(const std::string& backendLabel, std::optional<double> firstOutput, double total);
    void recordBenchmarkFailure(const std::string& message);
    void syncAssistantMode(records::AssistantMode mode);
    // The vault documents a server turn of this text is checked against, found on a worker in the
    // cached search index the private lane uses too.
    QCoro::Task<std::vector<vault::LocalDataVaultDocument>> serverTurnDocuments(std::string content);
    // Whether the server lane's retry of a failed local reply would be allowed to carry this text.
    QCoro::Task<bool> serverRetryWouldPass(std::string content);
    void setActiveLens(std::optional<chat::LocalPlaygroundReplyLens> lens);
    void setActiveStarter(std::optional<chat::LocalPlaygroundStarter> starter);
    void clearTransientReplyState();
    void refreshLabels();
    void setLane(records::ConversationSource source, chat::VelmoraReplyPath path);
    std::vector<std::string> sessionOwnerKeys() const;
    inference::LocalModelStatus modelStatus() const;
    std::vector<records::ChatBubble> currentMessages(const assistant::PersonalizationSnapshot& snapshot) const;
    QCoro::Task<> refreshWorldModelAfterSave(std::string ownerKey);
    // Writes the session off the main thread, then puts the stored form in the published list;
    // `ended` hears whether it was stored and published (not after a detach).
    QCoro::Task<> storeSession(std::shared_ptr<const storage::LocalConversationSession> session, std::string ownerKey,
                               records::ConversationSource lane, quint64 version,
                               std::function<void(bool stored)> ended = {});
    QCoro::Task<> storeSelection(storage::LocalConversationActiveSelection selection, std::string ownerKey,
                                 records::ConversationSource lane);
    // Publishes the saved threads as `change` makes them from the published ones, on a worker (they
    // hold every stored message), and again when another publication came first. False when the
    // pending saves were detached meanwhile or this facet went (then nothing is published).
    using SessionListChange =
        std::function<std::vector<storage::LocalConversationSession>(const std::vector<storage::LocalConversationSession>&)>;
    QCoro::Task<bool> republishLocalSessions(SessionListChange change, quint64 generation);
    // Runs a removal on the session writer, after the saves queued before it, counted among the
    // saves in flight; whether it succeeded with no detach since (a failure is reported if not).
    QCoro::Task<bool> removeOnSessionWriter(std::function<void()> remove, quint64 generation);
    // Deletes the session's file and clears selections naming it on the session writer, after the
    // saves queued before it, then takes it out of the published list (built on a worker).
    QCoro::Task<> deleteStoredSession(std::string id);
    // Deletes every saved thread on the session writer, after the saves queued before it, then
    // publishes the empty list and resets the screen.
    QCoro::Task<> deleteStoredSessions(std::vector<std::string> ownerKeys);
    // Converts a saved thread for the view on a worker, then swaps it in.
    QCoro::Task<> showSessionMessages(std::string sessionID,
                                      std::shared_ptr<const std::vector<records::ChatBubble>> messages);
    // The session as last saved or asked to be saved, by id; null when unknown.
    const storage::LocalConversationSession* knownSession(const std::string& id) const;
    // Saves asked for before now no longer change what is shown (a lock, sign-out or delete).
    void detachPendingSessionSaves();
    // The lock or sign-out: pending saves stop changing the screen, and the store forgets the
    // sessions it keeps decrypted once they are written.
    void forgetDecodedSessions();
    // The lock or sign-out: the private turn under way stops.
    void cancelPrivateTurn();
    // A private turn the lock stopped while it was being answered ends without touching the
    // timeline or the sessions.
    void endStoppedTurn();
    void reportStoreFailure(const std::exception& error);

    AppModel& model_;
    AppServices& services_;
    WorkspaceFacet& workspace_;
    std::shared_ptr<const chat::PeopleContextSource> people_;
    std::optional<chat::LocalRecoveryState> recoveryState_;
    std::optional<chat::LocalPlaygroundReplyLens> activeLens_;
    std::optional<chat::LocalPlaygroundStarter> activeStarter_;
    QFuture<void> pendingAbandon_;
    std::shared_ptr<const ContextCache> contextCache_;
    quint64 contextGeneration_ = 1;
    // A turn between its guards and isSendingMessage (context is gathered off the main thread).
    bool preparingTurn_ = false;
    // Bumped by the lock and sign-out: a private turn begun before stops at its next step, and
    // nothing it prepared is sent or saved.
    quint64 workspaceTurns_ = 0;
    // The private turn whose streamed text may still reach its bubble.
    quint64 streamingTurn_ = 0;
    bool hasRunDebugRuntimeProbe_ = false;
    // Each private turn's number; updates of an earlier turn are dropped.
    quint64 turnGeneration_ = 0;
    mutable std::optional<chat::ChatState> viewState_;
    // The last user message the views were told of.
    QString announcedLastUserMessage_;
    mutable std::optional<assistant::RetrievalStrategySummary> retrievalSummary_;
    // Sessions asked to be saved and not yet applied to the published list, with their save's number.
    std::map<std::string, std::pair<quint64, std::shared_ptr<const storage::LocalConversationSession>>> unsavedSessions_;
    quint64 sessionSaveCount_ = 0;
    int sessionSavesInFlight_ = 0;
    // Bumped by detachPendingSessionSaves.
    quint64 sessionGeneration_ = 0;
    // Every saved thread is being deleted; a save asked meanwhile waits for the outcome.
    bool clearingHistory_ = false;
    bool saveAfterClearing_ = false;
    // Bumped by every publication of the timeline and every thread being opened.
    quint64 publishGeneration_ = 0;
    // A saved thread is being built for the view; a turn started now would land in the wrong one.
    bool openingThread_ = false;
    EnginePreload* enginePreload_ = nullptr;   // a child of this facet
};

}  // namespace velmora::app

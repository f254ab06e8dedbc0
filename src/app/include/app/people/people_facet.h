#pragma once
#include "inference/local_model_descriptor.h"
#include "vault/unified_data_source_builder.h"
#include "relationships/people_operations.h"
#include "relationships/photo_references.h"
#include "relationships/photo_thumbnail_cache.h"
#include "relationships/relationship_people_store.h"
#include "relationships/replay_records.h"
#include "worldmodel/personal_world_model_adapter.h"

#include <QCoroTask>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "records/server_thread_payloads.h"

#include "app/people/account_portraits.h"
#include "app/workspace/vault_file_writes.h"
#include "app/people/people_projection.h"

namespace velmora::app {

class AppModel;
class AppServices;
class ChatFacet;
class ConnectionsMessagesReferenceController;
class WorkspaceFacet;

// The people the user saved: saving from a Messages conversation, roles, in-place edits,
// removal and clearing, approved replay insights and people maps, photo readings, and the
// people context of the conversation. Reached from QML as appModel.people.
//
// The people file and the vault are written together: a failed second write puts the
// first back, and neither an unreadable people file nor an unreadable vault is replaced.
// Writes run on one worker in the order they were asked for. A change of the people alone
// is shown at once; a change of the vault is shown when its write ends. A failed write shows
// its sentence and puts back what the files hold; the changes queued after it are made again
// on that list, and one that no longer can be is reported to whoever asked for it. An
// operation answers at once whether it took the change; its outcome, when given, learns once
// whether the change landed, so the caller can give back what the user had.
// Changes asked before the owner's people are read wait for the read, made on that worker.
// Nothing that grows with the people is converted here: the views' list and the mention
// candidates are worked out on workers and follow a frame or two later.
class PeopleFacet final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant relationshipReplaySource READ relationshipReplaySourceVariant NOTIFY peopleStateChanged)
    Q_PROPERTY(bool hasRelationshipReplay READ hasRelationshipReplay NOTIFY peopleStateChanged)
    Q_PROPERTY(QString relationshipReplaySummary READ relationshipReplaySummary NOTIFY peopleStateChanged)
    Q_PROPERTY(QVariantList relationshipMentionCandidates READ relationshipMentionCandidatesVariant NOTIFY peopleStateChanged)
    Q_PROPERTY(QVariant installedVisionModelDescriptor READ installedVisionModelVariant NOTIFY peopleStateChanged)
    Q_PROPERTY(velmora::app::AccountPortraits* portraits READ portraits CONSTANT)
    // The people screen (people_screen.cpp): the projected people and the screen's state.
    Q_PROPERTY(bool screenShown READ screenShown WRITE setScreenShown NOTIFY screenShownChanged)
    // The flag and what reads it have their own signal: a flip rebuilds no list.
    Q_PROPERTY(bool isPreparingProjection READ isPreparingProjection NOTIFY preparingChanged)
    Q_PROPERTY(QVariantList people READ peopleVariant NOTIFY projectionChanged)
    Q_PROPERTY(QVariantList canvasPeople READ canvasPeopleVariant NOTIFY projectionChanged)
    Q_PROPERTY(QVariantList directory READ directoryVariant NOTIFY projectionChanged)
    Q_PROPERTY(QString peopleArea READ peopleArea NOTIFY preparingChanged)
    Q_PROPERTY(QString canvasCaption READ canvasCaption NOTIFY preparingChanged)
    Q_PROPERTY(QString heroButtonTitle READ heroButtonTitle NOTIFY projectionChanged)
    Q_PROPERTY(QString selectedPersonID READ selectedPersonID WRITE selectPerson NOTIFY selectionChanged)
    Q_PROPERTY(QVariantMap selectedPerson READ selectedPersonVariant NOTIFY selectionChanged)
    Q_PROPERTY(bool isShowingMessagesSource READ isShowingMessagesSource WRITE setShowingMessagesSource NOTIFY
                   isShowingMessagesSourceChanged)
    // The dossier of the selected person (dossier.cpp): every text, list and flag its views show.
    Q_PROPERTY(QVariantMap dossier READ dossierVariant NOTIFY dossierChanged)
    // The sources group's disclosure and show-more flags; both start closed for every selection.
    Q_PROPERTY(bool showsSourceDetails READ showsSourceDetails WRITE setShowsSourceDetails NOTIFY dossierChanged)
    Q_PROPERTY(bool showsAllSources READ showsAllSources WRITE setShowsAllSources NOTIFY dossierChanged)
    // The relationship role menu's choices in menu order: role, title, symbol.
    Q_PROPERTY(QVariantList roleChoices READ roleChoices CONSTANT)

public:
    PeopleFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace, ChatFacet& chat);

    // Called once for a change that was taken: with nothing when it was stored, else with the
    // sentence that says why not (empty when there is none of its own).
    using SaveOutcome = std::function<void(const std::optional<QString>& failure)>;

    const std::vector<relationships::RelationshipPerson>& peopleValue() const { return *people_; }
    const std::map<std::string, relationships::RelationshipVisionDraft>& visionDraftsValue() const { return drafts_; }

    // --- saved people --------------------------------------------------------------------
    bool saveRelationshipPerson(const std::string& personName, const std::vector<std::string>& aliases,
                                std::int64_t messagesConversationID, const std::vector<std::string>& photoAssetIdentifiers,
                                std::optional<relationships::RelationshipRole> relationshipRole,
                                SaveOutcome outcome = {});
    std::optional<relationships::RelationshipPerson> relationshipPerson(std::int64_t messagesConversationID) const;
    const vault::LocalDataVaultSourceBackup* relationshipReplaySource() const;
    bool updateRelationshipPersonRole(const std::string& personID, relationships::RelationshipRole role,
                                      SaveOutcome outcome = {});
    // Every in-place edit of one person: keepsakes, the account link, the photo preference.
    // `change` may run after the people are read, so it holds copies, not references.
    bool updatePersonKeepsakes(const std::string& personID,
                               const std::function<void(relationships::RelationshipPerson&)>& change,
                               SaveOutcome outcome = {});
    QCoro::Task<std::vector<records::ThreadParticipantPreview>> velmoraPeopleForLinking();
    void removeRelationshipPerson(const std::string& personID);
    void clearRelationshipReplay();

    // --- approved replay insights and people maps -----------------------------------------
    bool saveRelationshipReplay(const relationships::RelationshipReplayDraft& draft,
                                const std::set<std::string>& selectedInsightIDs, const std::string& personName,
                                const std::vector<std::string>& aliases,
                                const std::optional<std::vector<std::string>>& photoAssetIdentifiers,
                                std::optional<relationships::RelationshipRole> relationshipRole,
                                SaveOutcome outcome = {});
    std::optional<int> saveRelationshipPeopleMap(const std::vector<relationships::RelationshipPeopleMapCandidate>& candidates,
                                                 SaveOutcome outcome = {});

    // --- photo readings --------------------------------------------------------------------
    std::optional<inference::LocalModelDescriptor> installedVisionModelDescriptor() const;
    std::optional<relationships::RelationshipVisionDraft> relationshipVisionDraft(const std::string& personID) const;
    QCoro::Task<> analyzeRelationshipPhoto(std::string personID, std::string photoAssetIdentifier,
                                           std::filesystem::path preparedImageURL);
    // The draft goes and the confirmation shows at once; a failed write brings the draft back
    // and puts its sentence in place of the confirmation.
    bool saveRelationshipVisionDraft(const std::string& personID);
    // Where photos are read from; the user's pictures folder unless a test sets another.
    std::shared_ptr<const relationships::RelationshipPhotoReferenceService> photoReferences;

    // --- conversations about people --------------------------------------------------------
    QCoro::Task<bool> preparePeopleConversation(QString name, QString prompt);
    bool hasRelationshipReplay() const;
    QString relationshipReplaySummary() const;
    // Worked out on a worker once per change of the saved threads, the open thread or the people,
    // when read: until the newer ones arrive (peopleStateChanged) this answers the ones before.
    const std::vector<relationships::RelationshipMentionCandidate>& relationshipMentionCandidates() const;
    // A write asked for has not yet ended and been published.
    bool isSaving() const {
        return writingSaves_ || !pendingSaves_.empty() || readingOwner_.has_value() || worldModelRefreshes_ > 0;
    }
    // The views' list of the people (relationshipPeople) or the mention candidates are still
    // being worked out for the latest people.
    bool isPublishing() const { return shownListGeneration_ != listGeneration_ || mentionsRunning_; }
    // Resumes once every asked-for write has ended and been published, and the views' lists with it.
    QCoro::Task<> settlePeopleSaves();

    // The same operations for the views.
    Q_INVOKABLE bool savePerson(const QString& personName, const QStringList& aliases, qint64 messagesConversationID,
                                const QStringList& photoAssetIdentifiers, const QString& relationshipRole);
    Q_INVOKABLE QVariant personForConversation(qint64 messagesConversationID) const;
    Q_INVOKABLE bool updateRole(const QString& personID, const QString& relationshipRole);
    Q_INVOKABLE bool updateKeepsakes(const QString& personID, const QVariantList& keepsakes);
    Q_INVOKABLE bool linkVelmoraProfile(const QString& personID, const QString& velmoraUserID);
    Q_INVOKABLE bool unlinkVelmoraProfile(const QString& personID);
    Q_INVOKABLE bool togglePrefersVelmoraPhoto(const QString& personID);
    // Answers through linkablePeopleReady, or sets errorMessage.
    Q_INVOKABLE void loadLinkablePeople();
    Q_INVOKABLE void removePerson(const QString& personID) { removeRelationshipPerson(personID.toStdString()); }
    Q_INVOKABLE void clearPeople() { clearRelationshipReplay(); }
    Q_INVOKABLE QVariant visionDraft(const QString& personID) const;
    // Prepares a bounded copy of the linked photo, reads it and removes the copy.
    Q_INVOKABLE void readPhoto(const QString& personID, const QString& photoAssetIdentifier);
    Q_INVOKABLE bool saveVisionDraft(const QString& personID) { return saveRelationshipVisionDraft(personID.toStdString()); }
    // Drops the person's pending draft; the photo and the vault are untouched.
    Q_INVOKABLE void dismissVisionDraft(const QString& personID);
    Q_INVOKABLE void openPeopleConversation(const QString& name, const QString& prompt);

    QVariant relationshipReplaySourceVariant() const;
    QVariantList relationshipMentionCandidatesVariant() const;
    QVariant installedVisionModelVariant() const;

    // The account pictures of linked people; the people views set portraits.shown.
    AccountPortraits* portraits() const { return portraits_; }

    // The world-model adapter's view of the saved people.
    std::vector<worldmodel::PersonalWorldModelAdapter::Person> worldModelPeople() const;

    // --- the people screen ------------------------------------------------------------------
    bool screenShown() const { return screenShown_; }
    void setScreenShown(bool shown);
    // Also while the workspace reads the stored people: nobody known yet is not yet "nobody".
    bool isPreparingProjection() const;
    const std::vector<people::RelationshipMatrixPerson>& projectedPeople() const { return projected_; }
    // The thumbnails the portraits and the dossier show, by photo identifier.
    const std::map<std::string, QString>& photoThumbnails() const { return thumbnails_.thumbnails(); }
    QVariantList peopleVariant() const;
    QVariantList canvasPeopleVariant() const;
    QVariantList directoryVariant() const;
    QString peopleArea() const;
    QString canvasCaption() const;
    QString heroButtonTitle() const;
    QString selectedPersonID() const;
    Q_INVOKABLE void selectPerson(const QString& personID);
    QVariantMap selectedPersonVariant() const;
    bool isShowingMessagesSource() const { return isShowingMessagesSource_; }
    void setShowingMessagesSource(bool showing);
    // "Sources" and the hero button: the profile page, with its sources layer open and in view.
    Q_INVOKABLE void openSources();
    // Rebuilds at once, without the debounce (after a role change).
    Q_INVOKABLE void refreshProjection() { startProjection(false); }
    // The user chose another Messages database: the references and examples read so far came
    // from the old one, so they are read again from the new one.
    void messagesDatabaseChanged();
    // What the projection reads of the controller now.
    people::PeopleProjectionInputs projectionInputs() const;
    // The change key: saved people, mentions, world model, vault sources, account sources.
    std::vector<std::string> projectionRevision() const;
    // How long the projection waits after the last change.
    static constexpr int kProjectionDebounceMs = 90;

    // --- the dossier (dossier.cpp) -------------------------------------------------------------
    QVariantMap dossierVariant() const;
    bool showsSourceDetails() const { return showsSourceDetails_; }
    void setShowsSourceDetails(bool shows);
    bool showsAllSources() const { return showsAllSources_; }
    void setShowsAllSources(bool shows);
    static QVariantList roleChoices();
    // The saved person behind a projected one: its own, else the saved person of its Messages
    // conversation, created from the thread when there is none; nullopt when neither can be.
    std::optional<std::string> ensureSavedPerson(const people::RelationshipMatrixPerson& person);
    const people::RelationshipMatrixPerson* projectedPerson(const QString& personID) const;
    // Stores the editor's draft as a new keepsake (keepsakeID empty) or in place of one; answers
    // the refusal to show, or empty when the change was taken: keepsakeSaveEnded then tells
    // whether it was stored.
    Q_INVOKABLE QString saveKeepsake(const QString& personID, const QString& keepsakeID, const QString& draft);
    Q_INVOKABLE void removeKeepsake(const QString& personID, const QString& keepsakeID);
    Q_INVOKABLE void keepExample(const QString& personID, const QString& exampleID);
    Q_INVOKABLE void flipPhotoPreference(const QString& personID);
    // Stores the role (saving the person from its thread when needed), or opens the Messages
    // source for a person with neither record nor thread; then rebuilds the projection.
    Q_INVOKABLE void chooseRole(const QString& personID, const QString& relationshipRole);
    // The user's verdict ("accurate", "partlyAccurate", "inaccurate", "notForMe") on a belief.
    Q_INVOKABLE void applyBeliefVerdict(const QString& beliefID, const QString& verdict);
    Q_INVOKABLE void markBeliefOutdated(const QString& beliefID);
    // The draft the people-conversation sheet previews and opens.
    Q_INVOKABLE QString conversationDraft(const QString& personID, const QString& opening,
                                          const QStringList& selectedKeepsakeIDs) const;
    // Opens the private conversation; answers through peopleConversationOpened.
    Q_INVOKABLE void openConversationAbout(const QString& name, const QString& prompt);
    // Links (a profile id) or unlinks (empty) the person's account profile; answers whether the
    // change was taken: profileLinkSaveEnded then tells whether it was stored.
    Q_INVOKABLE bool confirmProfileLink(const QString& personID, const QString& profileID);
    // The person-link sheet's reads; they answer through linkingPeopleLoaded and profileLookedUp.
    Q_INVOKABLE void loadPeopleForLinking();
    Q_INVOKABLE void lookUpProfile(const QString& lookupKey);

Q_SIGNALS:
    void dossierChanged();
    // Whether a change taken was stored; error is why not (empty when there is no sentence of its own).
    void keepsakeSaveEnded(const QString& personID, bool stored, const QString& error);
    void profileLinkSaveEnded(const QString& personID, bool stored, const QString& error);
    void peopleConversationOpened(bool opened, const QString& error);
    void linkingPeopleLoaded(bool loaded, const QVariantList& participants);
    // profile is empty when it could not be fetched; with "hasPhoto" its picture follows through
    // profilePictureLoaded. picture is a data URL or empty.
    void profileLookedUp(const QString& lookupKey, const QVariantMap& profile, const QString& picture);
    // The looked-up profile's picture, after the profile itself; empty when there is none.
    void profilePictureLoaded(const QString& lookupKey, const QString& picture);
    void peopleStateChanged();
    void linkablePeopleReady(const QVariantList& people);
    void screenShownChanged();
    void projectionChanged();
    void preparingChanged();  // also sent with every applied projection (the area follows both)
    void selectionChanged();
    void isShowingMessagesSourceChanged();

private:
    // The owner whose list is loaded, loading it first when another owner's (or none) is
    // held; nullopt without an owner. Throws when the owner's people file cannot be read.
    std::optional<std::string> writableOwner();
    void loadPeople(const std::string& owner);
    // When the session owner's people are not read yet (or being read), reads them on the people
    // writer and answers true: `then`, the same change asked again, runs once they are. A failed
    // read drops the changes, except those that go ahead even then (clearing).
    bool afterPeopleRead(std::function<void()> then, SaveOutcome outcome = {}, bool evenIfUnreadable = false);
    QCoro::Task<> readPeople(std::string owner);
    void clearPeopleOf(const std::string& owner);
    // The keepsake editor's save once the people are read: the refusal, or empty when taken.
    QString storeKeepsake(const QString& personID, const QString& keepsakeID, const QString& draft,
                          const SaveOutcome& ended);
    // Links the saved person to the account user, or unlinks it (userID empty).
    bool storeProfileLink(const std::string& personID, const std::string& userID, SaveOutcome outcome = {});
    // A change asked again after the people were read and refused then: its outcome hears why.
    void tellRefusal(const SaveOutcome& outcome) const;
    // What a change that was never written hears.
    static QString notStoredSentence();
    void applyLoadedPeople(const std::string& owner, std::vector<relationships::RelationshipPerson> people);
    void dropPeople();
    using PeopleSnapshot = std::shared_ptr<const std::vector<relationships::RelationshipPerson>>;
    // people_ changes at once; the views' list is built on a worker and the newest one shown.
    void publishPeople(PeopleSnapshot people);
    void publishPeopleList();
    void showPeopleList(QVariantList list);
    // Starts working out the mention candidates when their inputs changed since the last time.
    void requestMentions() const;
    // Why a photo of this person cannot be read now; nullopt when it can.
    std::optional<QString> photoReadingRefusal(const std::string& personID, const std::string& photoAssetIdentifier) const;
    void setDrafts(std::map<std::string, relationships::RelationshipVisionDraft> drafts);
    // A change waiting for its write. `people` is the list to write; `vault` builds the vault
    // to write from the one found on the worker (people and vault, rolled back together).
    struct PendingSave;
    // Makes a change on a list of people (the latest when asked; the stored one when a write
    // before it failed); null when it no longer applies there. Throws the operation's refusal.
    using MakeSave = std::function<std::shared_ptr<PendingSave>(const std::vector<relationships::RelationshipPerson>& base)>;
    struct PendingSave {
        // A note changes the vault alone.
        enum class Kind { store, removal, clearing, note };
        Kind kind = Kind::store;
        std::string owner;
        std::vector<relationships::RelationshipPerson> people{};
        std::function<std::optional<vault::LocalDataVault>(const std::optional<vault::LocalDataVault>&)> vault{};
        // Shown instead of the store's own sentence when the write fails.
        std::optional<QString> failureSentence{};
        bool refreshesWorldModel = true;
        MakeSave remake{};
        SaveOutcome outcome{};
    };
    // The list new changes build on: the last one asked for, written or not.
    const std::vector<relationships::RelationshipPerson>& latestPeople() const;
    // Makes the change on the latest list and queues its write; a change that is shown at once
    // is published here. False after a refusal, whose sentence is in errorMessage.
    bool storeAndPublish(const MakeSave& make, SaveOutcome outcome = {});
    // After a failed write: the changes queued behind it made again on the stored list, in order;
    // those that no longer apply are told `cause`.
    void remakeQueuedSaves(const QString& cause);
    // The list shown while the queued changes wait: the latest one shown at once, else the stored one.
    PeopleSnapshot shownWhileQueued() const;
    // Tells every queued change (but the one being written, which tells its own) that it was not stored.
    void dropQueuedSaves();
    QCoro::Task<> writePendingSaves();
    struct SaveStores {
        std::shared_ptr<relationships::RelationshipPeopleStore> people;
        std::shared_ptr<vault::LocalDataVaultStore> vault;
    };
    // Runs on the people writer; returns the vault written, if any.
    static std::optional<vault::LocalDataVault> writeSave(const PendingSave& save, const SaveStores& stores,
                                                          const VaultFileWrites::CurrentVault& current,
                                                          const std::vector<relationships::RelationshipPerson>& stored);
    QCoro::Task<> refreshWorldModelAfterSaves(std::string owner, bool vaultChanged);
    // The Models page's storage figures after people files changed.
    void refreshStorageReport();
    relationships::RelationshipPeopleOperations operations() const;

    // The people screen.
    void watchProjectionRevision();
    // Schedules a projection when what it reads changed.
    void checkProjectionRevision();
    void scheduleProjectionRefresh();
    void forgetProjection();
    void startProjection(bool debounced);
    void setPreparing(bool preparing);
    QVariantMap personVariant(const people::RelationshipMatrixPerson& person) const;
    QString portraitOf(const people::RelationshipMatrixPerson& person) const;
    ConnectionsMessagesReferenceController* references();
    void loadSelectedExamples();
    // The dossier.
    void watchDossier();
    // Handed to the world model's writer (WorkspaceFacet::writeWorldModel).
    void applyWorldModelChange(
        std::function<std::optional<worldmodel::PersonalWorldModel>(const worldmodel::PersonalWorldModel&)> change);
    QVariantMap examplesVariant(const people::RelationshipMatrixPerson& person) const;
    QVariantMap learningVariant(const people::RelationshipMatrixPerson& person) const;
    QVariantMap sourcesVariant(const people::RelationshipMatrixPerson& person) const;
    bool showsSourceDetails_ = false;
    bool showsAllSources_ = false;
    std::optional<std::string> dossierPersonID_;
    quint64 profileLookup_ = 0;

    bool screenShown_ = false;
    bool isPreparingProjection_ = true;
    bool isShowingMessagesSource_ = false;
    std::vector<people::RelationshipMatrixPerson> projected_;
    std::vector<vault::UnifiedDataSourceSummary> unifiedSources_;
    std::optional<std::string> selectedPersonID_;
    std::vector<std::string> revision_;
    // Bumped by every new projection and by hiding: a result that comes back later is dropped.
    quint64 projectionGeneration_ = 0;
    QTimer* projectionTimer_ = nullptr;
    ConnectionsMessagesReferenceController* references_ = nullptr;
    // Photos thumbnails (data URLs) of the projected people's photos, each read once; a photo
    // that could not be read is read again by the next projection.
    relationships::PhotoThumbnailCache<QString> thumbnails_;
    // Contact pictures of the projected people by person id, as the views show them.
    std::map<std::string, QString> contactPictures_;

    AppModel& model_;
    AppServices& services_;
    WorkspaceFacet& workspace_;
    ChatFacet& chat_;
    PeopleSnapshot people_ = std::make_shared<const std::vector<relationships::RelationshipPerson>>();
    // Bumped by every publication of the people; the views' list of an older one is dropped.
    quint64 listGeneration_ = 0;
    quint64 shownListGeneration_ = 0;
    // What the people file holds, as far as this process knows.
    std::shared_ptr<const std::vector<relationships::RelationshipPerson>> storedPeople_ =
        std::make_shared<const std::vector<relationships::RelationshipPerson>>();
    // The front one is being written; shared with its write, so its list is not copied for it.
    std::deque<std::shared_ptr<const PendingSave>> pendingSaves_;
    std::shared_ptr<const PendingSave> beingWritten_;
    bool writingSaves_ = false;
    // World-model refreshes after written saves, still running.
    int worldModelRefreshes_ = 0;
    // Bumped when the people are loaded or dropped: a write begun before leaves them alone.
    quint64 saveGeneration_ = 0;
    QThreadPool peopleWriter_;
    quint64 peopleRevision_ = 0;
    // The inputs the shown (or running) mention candidates were worked out from.
    struct MentionInputs {
        std::weak_ptr<const void> sessions;
        std::weak_ptr<const void> messages;
        quint64 peopleRevision = 0;
    };
    // One working-out at a time, so results arrive in order; the inputs asked for last.
    mutable std::optional<MentionInputs> mentionInputs_;
    mutable bool mentionsRunning_ = false;
    std::vector<relationships::RelationshipMentionCandidate> mentions_;
    std::optional<std::string> loadedOwner_;
    // The owner whose people are being read before the changes waiting for them.
    std::optional<std::string> readingOwner_;
    quint64 readGeneration_ = 0;
    struct AfterRead {
        std::function<void()> then;
        // Told when the change is dropped before it runs (the read failed, the workspace locked).
        SaveOutcome outcome;
        bool evenIfUnreadable = false;
    };
    std::vector<AfterRead> afterRead_;
    std::map<std::string, relationships::RelationshipVisionDraft> drafts_;
    // Bumped whenever the private state is dropped: a photo reading that outlived it is dropped.
    quint64 privateGeneration_ = 0;
    AccountPortraits* portraits_ = nullptr;
};

}  // namespace velmora::app

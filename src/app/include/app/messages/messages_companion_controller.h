#pragma once
#include "messages/contact_resolver.h"
#include "messages/mac_messages_reader.h"
#include "relationships/replay_records.h"
#include "vault/local_data_vault.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/messages/companion_state.h"

namespace velmora::app {

using relationships::RelationshipMentionCandidate;
using relationships::RelationshipPeopleMapCandidate;
using relationships::RelationshipPerson;
using relationships::RelationshipReplayAnalysisRequest;
using relationships::RelationshipReplayDraft;
using relationships::RelationshipReplayWindow;
using relationships::RelationshipRole;
using velmora::messages::MacMessagesContactResolver;
using velmora::messages::MacMessagesContactsAccessState;
using velmora::messages::MacMessagesConversation;
using velmora::messages::MacMessagesSample;
using velmora::messages::MessagesSource;
using MacMessagesContactPresentation = relationships::MacMessagesContactPresentation;
using ContactPresentations = std::map<std::int64_t, MacMessagesContactPresentation>;

// The state of the Messages companion screen and every action it takes: connecting to the
// Messages database, contacts, search and selection, single and batch analysis, and the
// person form. It never writes a store; the screen saves through AppModel and confirms.
// One controller per opening of the screen.
class MessagesCompanionController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap accessState READ accessStateVariant NOTIFY accessStateChanged)
    Q_PROPERTY(QVariantList conversations READ conversationsVariant NOTIFY conversationsChanged)
    Q_PROPERTY(QVariantMap contactPresentations READ contactPresentationsVariant NOTIFY contactPresentationsChanged)
    Q_PROPERTY(QVariantMap contactsAccessState READ contactsAccessStateVariant NOTIFY contactsAccessStateChanged)
    Q_PROPERTY(QVariant selectedConversationID READ selectedConversationIDVariant NOTIFY selectedConversationIDChanged)
    Q_PROPERTY(QString selectedWindow READ selectedWindowName WRITE setSelectedWindowName NOTIFY selectedWindowChanged)
    Q_PROPERTY(QString searchText READ searchTextQ WRITE setSearchTextQ NOTIFY searchTextChanged)
    Q_PROPERTY(QVariant draft READ draftVariant NOTIFY draftChanged)
    Q_PROPERTY(QStringList selectedInsightIDs READ selectedInsightIDsQ NOTIFY selectedInsightIDsChanged)
    Q_PROPERTY(QString personName READ personNameQ WRITE setPersonNameQ NOTIFY personNameChanged)
    Q_PROPERTY(QString aliasesText READ aliasesTextQ WRITE setAliasesTextQ NOTIFY aliasesTextChanged)
    Q_PROPERTY(QString selectedRelationshipRole READ roleName WRITE setRoleName NOTIFY selectedRelationshipRoleChanged)
    Q_PROPERTY(QStringList selectedPhotoItems READ selectedPhotoItemsQ WRITE setSelectedPhotoItemsQ NOTIFY selectedPhotoItemsChanged)
    Q_PROPERTY(QStringList linkedPhotoAssetIdentifiers READ linkedPhotoAssetIdentifiersQ NOTIFY linkedPhotoAssetIdentifiersChanged)
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY isAnalyzingChanged)
    Q_PROPERTY(bool isShowingBatchResults READ isShowingBatchResults NOTIFY isShowingBatchResultsChanged)
    Q_PROPERTY(QVariantList batchDrafts READ batchDraftsVariant NOTIFY batchDraftsChanged)
    Q_PROPERTY(QVariantList peopleMapCandidates READ peopleMapCandidatesVariant NOTIFY peopleMapCandidatesChanged)
    Q_PROPERTY(int batchSkippedCount READ batchSkippedCount NOTIFY batchSkippedCountChanged)
    Q_PROPERTY(QString notice READ noticeQ NOTIFY noticeChanged)
    // Derived for the views: they follow every change of what they are derived from.
    Q_PROPERTY(QVariantList filteredConversations READ filteredConversationsVariant NOTIFY derivedChanged)
    Q_PROPERTY(QVariant selectedConversation READ selectedConversationVariant NOTIFY derivedChanged)
    Q_PROPERTY(int analyzableConversationCount READ analyzableConversationCount NOTIFY derivedChanged)
    Q_PROPERTY(int includedPeopleMapCount READ includedPeopleMapCount NOTIFY derivedChanged)
    Q_PROPERTY(QStringList parsedAliases READ parsedAliasesQ NOTIFY derivedChanged)
    Q_PROPERTY(QStringList photoAssetIdentifiers READ photoAssetIdentifiersQ NOTIFY derivedChanged)
    Q_PROPERTY(int analyzedConversationCount READ analyzedConversationCount NOTIFY analyzedConversationCountChanged)
    Q_PROPERTY(int analysisConversationTotal READ analysisConversationTotal NOTIFY analysisConversationTotalChanged)
    Q_PROPERTY(bool hasAutomaticallyBuiltPeopleMap READ hasAutomaticallyBuiltPeopleMap NOTIFY
                   hasAutomaticallyBuiltPeopleMapChanged)

public:
    struct AccessState {
        enum class Kind { failed, notConnected, loading, connected };
        Kind kind = Kind::notConnected;
        std::string message;  // for failed
        // A failure the desktop's file permissions cause, as opposed to a missing or unreadable file.
        bool needsAccess = false;
        bool operator==(const AccessState&) const = default;
    };

    // In fixture mode the built-in conversations are installed at once and neither the
    // database nor contacts are ever read.
    MessagesCompanionController(std::shared_ptr<const MessagesSource> reader,
                                std::shared_ptr<const MacMessagesContactResolver> contactResolver, bool usesFixture,
                                QObject* parent = nullptr);
    // "TOLVA_UI_FIXTURE_MESSAGES", read once.
    static bool fixtureModeFromEnvironment();
    // The 52 built-in messages the analyses read in fixture mode.
    static std::vector<MacMessagesSample> fixtureMessages(relationships::Date now);

    VELMORA_MESSAGES_STATE(AccessState, accessState, setAccessState)
    VELMORA_MESSAGES_STATE(std::vector<MacMessagesConversation>, conversations, setConversations)
    VELMORA_MESSAGES_STATE(ContactPresentations, contactPresentations, setContactPresentations)
    VELMORA_MESSAGES_STATE(MacMessagesContactsAccessState, contactsAccessState, setContactsAccessState)
    VELMORA_MESSAGES_STATE(std::optional<std::int64_t>, selectedConversationID, setSelectedConversationID)
    VELMORA_MESSAGES_STATE(RelationshipReplayWindow, selectedWindow, setSelectedWindow)
    VELMORA_MESSAGES_STATE(std::string, searchText, setSearchText)
    VELMORA_MESSAGES_STATE(std::optional<RelationshipReplayDraft>, draft, setDraft)
    VELMORA_MESSAGES_STATE(std::set<std::string>, selectedInsightIDs, setSelectedInsightIDs)
    VELMORA_MESSAGES_STATE(std::string, personName, setPersonName)
    VELMORA_MESSAGES_STATE(std::string, aliasesText, setAliasesText)
    VELMORA_MESSAGES_STATE(RelationshipRole, selectedRelationshipRole, setSelectedRelationshipRole)
    // Photos picked and not saved yet: each item's identifier (a file URI here), empty when
    // the picker gave none.
    VELMORA_MESSAGES_STATE(std::vector<std::string>, selectedPhotoItems, setSelectedPhotoItems)
    VELMORA_MESSAGES_STATE(std::vector<std::string>, linkedPhotoAssetIdentifiers, setLinkedPhotoAssetIdentifiers)
    VELMORA_MESSAGES_STATE(bool, isAnalyzing, setIsAnalyzing)
    VELMORA_MESSAGES_STATE(bool, isShowingBatchResults, setIsShowingBatchResults)
    VELMORA_MESSAGES_STATE(std::vector<RelationshipReplayDraft>, batchDrafts, setBatchDrafts)
    VELMORA_MESSAGES_STATE(std::vector<RelationshipPeopleMapCandidate>, peopleMapCandidates, setPeopleMapCandidates)
    VELMORA_MESSAGES_STATE(int, batchSkippedCount, setBatchSkippedCount)
    VELMORA_MESSAGES_STATE(std::optional<std::string>, notice, setNotice)
    // A batch's progress: conversations read so far of the batch's total (0 of 0 otherwise).
    VELMORA_MESSAGES_STATE(int, analyzedConversationCount, setAnalyzedConversationCount)
    VELMORA_MESSAGES_STATE(int, analysisConversationTotal, setAnalysisConversationTotal)
    // A batch people map was started on this screen, by itself or with the build button.
    VELMORA_MESSAGES_STATE(bool, hasAutomaticallyBuiltPeopleMap, setHasAutomaticallyBuiltPeopleMap)

public:
    bool usesFixture() const { return usesFixture_; }
    // Another Messages database (a chosen copy): what was read from the old one is dropped and
    // the companion waits for the next connect.
    void setSource(std::shared_ptr<const MessagesSource> reader);
    // Stops the running analysis: a batch stops between conversations; a result that still
    // arrives is dropped. Nothing read so far is kept.
    Q_INVOKABLE void cancelAnalysis();
    // The screen's own failure sentences (a refused save) go to the same message line.
    Q_INVOKABLE void setNoticeText(const QString& text);
    // The person form's photos: Clear empties the linked ones, then the picked ones.
    Q_INVOKABLE void clearPhotos();
    Q_INVOKABLE void addPhotoItems(const QStringList& identifiers);

    // Connection, contacts and selection.
    Q_INVOKABLE void connect();
    Q_INVOKABLE void refreshContactPresentationsIfAuthorized();
    Q_INVOKABLE void requestContactPresentations();
    // A contacts request was made and answered (granted, refused, or nothing to read): the
    // companion does not ask again by itself.
    bool hasAnsweredContactsRequest() const { return hasAnsweredContactsRequest_; }
    std::optional<MacMessagesContactPresentation> contactPresentation(const MacMessagesConversation& conversation) const;
    std::string displayTitle(const MacMessagesConversation& conversation) const;
    std::vector<MacMessagesConversation> filteredConversations() const;
    std::optional<MacMessagesConversation> selectedConversation() const;
    int analyzableConversationCount() const;
    void select(const MacMessagesConversation& conversation);
    Q_INVOKABLE void selectConversation(qint64 conversationID);
    Q_INVOKABLE void discardDraft();

    // Analysis.
    void analyzeSelectedConversation(const std::vector<RelationshipMentionCandidate>& mentionCandidates);
    void analyzeAllConversations(const std::vector<RelationshipPerson>& existingPeople,
                                 const std::vector<RelationshipMentionCandidate>& mentionCandidates,
                                 std::shared_ptr<const vault::LocalDataVault> vault);
    void reviewBatchDraft(const RelationshipReplayDraft& draft);
    // The batch result at this place of `batchDrafts`, opened for review.
    Q_INVOKABLE void reviewBatchDraftAt(int index);
    // The loaded conversation of this id as the views read it; invalid when not loaded.
    Q_INVOKABLE QVariant conversationVariant(qint64 id) const;
    // The draft of the people-map candidate of this conversation, opened for review.
    Q_INVOKABLE void reviewPeopleMapCandidate(qint64 conversationID);
    int includedPeopleMapCount() const;

    // Person, insights and people map.
    std::vector<std::string> parsedAliases() const;
    std::vector<std::string> photoAssetIdentifiers() const;
    void applyPerson(const std::optional<RelationshipPerson>& person, std::optional<std::int64_t> conversationID,
                     const std::optional<std::string>& contactSuggestion);
    void focusMentionedPerson(const RelationshipMentionCandidate& candidate);
    Q_INVOKABLE void setInsight(const QString& id, bool isSelected);
    Q_INVOKABLE void setPeopleMapCandidateIncluded(qint64 id, bool isIncluded);
    void setPeopleMapCandidateRole(std::int64_t id, RelationshipRole role);
    // By the role's stored name; an unknown name changes nothing.
    Q_INVOKABLE void setPeopleMapCandidateRoleName(qint64 id, const QString& role);
    Q_INVOKABLE void applyPeopleMapRoleSuggestionIfNeeded(qint64 id);
    Q_INVOKABLE void markPersonConnected();
    Q_INVOKABLE void markSaved(int count);
    Q_INVOKABLE void markPeopleMapSaved(int count);

Q_SIGNALS:
    void accessStateChanged();
    void conversationsChanged();
    void contactPresentationsChanged();
    void contactsAccessStateChanged();
    void selectedConversationIDChanged();
    void selectedWindowChanged();
    void searchTextChanged();
    void draftChanged();
    void selectedInsightIDsChanged();
    void personNameChanged();
    void aliasesTextChanged();
    void selectedRelationshipRoleChanged();
    void selectedPhotoItemsChanged();
    void linkedPhotoAssetIdentifiersChanged();
    void isAnalyzingChanged();
    void isShowingBatchResultsChanged();
    void batchDraftsChanged();
    void peopleMapCandidatesChanged();
    void batchSkippedCountChanged();
    void noticeChanged();
    void analyzedConversationCountChanged();
    void analysisConversationTotalChanged();
    void hasAutomaticallyBuiltPeopleMapChanged();
    void derivedChanged();

private:
    void loadFixture();
    void loadFixtureContactPresentations();
    QCoro::Task<> connectTask();
    QCoro::Task<> loadContactPresentations();
    QCoro::Task<> requestContactsTask();
    QCoro::Task<> singleAnalysisTask(RelationshipReplayAnalysisRequest request, MacMessagesConversation conversation,
                                     RelationshipReplayWindow window, std::string name, std::vector<std::string> aliases,
                                     std::vector<std::string> userMentions);
    QCoro::Task<> batchAnalysisTask(std::vector<MacMessagesConversation> conversations, RelationshipReplayWindow window,
                                    std::vector<RelationshipPerson> existingPeople,
                                    std::vector<RelationshipMentionCandidate> mentionCandidates,
                                    std::shared_ptr<const vault::LocalDataVault> vault);
    void start(QCoro::Task<> task);
    MacMessagesContactsAccessState mappedContactsState(velmora::messages::ContactsAuthorization status) const;
    void applyMappedContactsState();

    // The views' side: records as QVariant maps and lists.
    QVariantMap accessStateVariant() const;
    QVariantList conversationsVariant() const;
    QVariantMap contactPresentationsVariant() const;
    QVariantMap contactsAccessStateVariant() const;
    QVariant selectedConversationIDVariant() const;
    QString selectedWindowName() const;
    void setSelectedWindowName(const QString& name);
    QString searchTextQ() const { return QString::fromStdString(searchText_); }
    void setSearchTextQ(const QString& text) { setSearchText(text.toStdString()); }
    QVariant draftVariant() const;
    QStringList selectedInsightIDsQ() const;
    QString personNameQ() const { return QString::fromStdString(personName_); }
    void setPersonNameQ(const QString& text) { setPersonName(text.toStdString()); }
    QString aliasesTextQ() const { return QString::fromStdString(aliasesText_); }
    void setAliasesTextQ(const QString& text) { setAliasesText(text.toStdString()); }
    QString roleName() const;
    void setRoleName(const QString& name);
    QStringList selectedPhotoItemsQ() const;
    void setSelectedPhotoItemsQ(const QStringList& items);
    QStringList linkedPhotoAssetIdentifiersQ() const;
    QVariantList batchDraftsVariant() const;
    QVariantList peopleMapCandidatesVariant() const;
    QString noticeQ() const { return notice_ ? QString::fromStdString(*notice_) : QString(); }
    // The rows' titles, told apart where two would read the same.
    std::map<std::int64_t, std::string> shownTitles() const;
    QVariantMap conversationMap(const MacMessagesConversation& conversation,
                                const std::map<std::int64_t, std::string>& shownTitles) const;
    QVariantList filteredConversationsVariant() const;
    QVariant selectedConversationVariant() const;

    QStringList parsedAliasesQ() const;
    QStringList photoAssetIdentifiersQ() const;
    // The first contact picture of a conversation as a small JPEG data URL; "" when none decodes.
    QString avatarURL(std::int64_t conversationID) const;

    std::shared_ptr<const MessagesSource> reader_;
    std::shared_ptr<const MacMessagesContactResolver> contactResolver_;
    bool usesFixture_ = false;
    bool hasAnsweredContactsRequest_ = false;
    // Why the last answered request left Contacts as it was; cleared by the next request.
    std::optional<std::string> unchangedByAnswer_;
    std::optional<std::string> pendingPersonName_;
    std::optional<std::int64_t> appliedPersonConversationID_;
    std::optional<RelationshipReplayAnalysisRequest> activeConversationAnalysisRequest_;
    // Only the latest connect and the latest contact resolution publish their results.
    int connectGeneration_ = 0;
    int presentationsGeneration_ = 0;
    // Set by cancelAnalysis for the analysis that runs; each analysis gets a fresh flag.
    std::shared_ptr<std::atomic<bool>> analysisCancelled_ = std::make_shared<std::atomic<bool>>(false);
    // Only the latest batch publishes: an older one (cancelled or overtaken) is dropped.
    int batchGeneration_ = 0;
    mutable std::map<std::int64_t, QString> avatarURLs_;
    // Made with the presentations about to be published; they become avatarURLs_ then.
    std::map<std::int64_t, QString> preparedAvatarURLs_;
};

}  // namespace velmora::app

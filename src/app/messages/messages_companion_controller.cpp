#include "app/messages/messages_companion_controller.h"

#include "records/dates.h"
#include "relationships/relationship_text.h"

#include <QPointer>
#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "app/people/picture_urls.h"
#include "app/worker.h"
#include "platform/linux_wording.h"

namespace velmora::app {
namespace {

namespace text = relationships::text;
using relationships::Date;
using AccessKind = MessagesCompanionController::AccessState::Kind;
using ContactsKind = MacMessagesContactsAccessState::Kind;
using velmora::messages::ReaderError;

// The same wall-clock time the given number of calendar months earlier (UTC calendar).
Date monthsBefore(Date now, int months) {
    const auto day = std::chrono::floor<std::chrono::days>(now);
    std::chrono::year_month_day date{day};
    date -= std::chrono::months(months);
    if (!date.ok()) date = date.year() / date.month() / std::chrono::last;
    return std::chrono::sys_days(date) + (now - day);
}

MacMessagesConversation fixtureConversation(std::int64_t id, const char* handle, int messages, int sent,
                                             std::optional<Date> last) {
    MacMessagesConversation conversation;
    conversation.id = id;
    conversation.displayTitle = handle;
    conversation.participantHandles = {handle};
    conversation.participantCount = 1;
    conversation.messageCount = messages;
    conversation.sentMessageCount = sent;
    conversation.lastMessageAt = last;
    return conversation;
}

MacMessagesContactPresentation fixturePresentation(std::int64_t id, const char* name, const char* identifier) {
    MacMessagesContactPresentation presentation;
    presentation.conversationID = id;
    presentation.displayName = name;
    presentation.contactNames = {name};
    presentation.contactIdentifiers = {identifier};
    return presentation;
}

}  // namespace

bool messages::isTruthy(const char* value) {
    if (!value) return false;
    const std::string lowered = text::lowercased(value);
    return lowered == "1" || lowered == "true" || lowered == "yes" || lowered == "on";
}

MessagesCompanionController::MessagesCompanionController(std::shared_ptr<const MessagesSource> reader,
                                                         std::shared_ptr<const MacMessagesContactResolver> contactResolver,
                                                         bool usesFixture, QObject* parent)
    : QObject(parent), reader_(std::move(reader)), contactResolver_(std::move(contactResolver)), usesFixture_(usesFixture) {
    selectedWindow_ = RelationshipReplayWindow::oneYear;
    // Before the views hear of new presentations, their pictures are in place.
    QObject::connect(this, &MessagesCompanionController::contactPresentationsChanged, this,
                     [this] { avatarURLs_ = std::exchange(preparedAvatarURLs_, {}); });
    for (auto signal : {&MessagesCompanionController::conversationsChanged,
                        &MessagesCompanionController::contactPresentationsChanged,
                        &MessagesCompanionController::searchTextChanged,
                        &MessagesCompanionController::selectedConversationIDChanged,
                        &MessagesCompanionController::peopleMapCandidatesChanged,
                        &MessagesCompanionController::aliasesTextChanged,
                        &MessagesCompanionController::selectedPhotoItemsChanged,
                        &MessagesCompanionController::linkedPhotoAssetIdentifiersChanged}) {
        QObject::connect(this, signal, this, &MessagesCompanionController::derivedChanged);
    }
    if (usesFixture_) loadFixture();
}

void MessagesCompanionController::setSource(std::shared_ptr<const MessagesSource> reader) {
    if (usesFixture_ || !reader) return;
    reader_ = std::move(reader);
    ++connectGeneration_;
    cancelAnalysis();
    setNotice(std::nullopt);
    setDraft(std::nullopt);
    setSelectedInsightIDs({});
    setIsShowingBatchResults(false);
    setBatchDrafts({});
    setPeopleMapCandidates({});
    setSelectedConversationID(std::nullopt);
    setConversations({});
    setAccessState({AccessKind::notConnected, {}});
}

void MessagesCompanionController::cancelAnalysis() {
    if (!isAnalyzing_) return;
    analysisCancelled_->store(true);
    analysisCancelled_ = std::make_shared<std::atomic<bool>>(false);
    ++batchGeneration_;
    activeConversationAnalysisRequest_.reset();
    setIsAnalyzing(false);
    setAnalyzedConversationCount(0);
    setAnalysisConversationTotal(0);
    setNotice("Analysis stopped. Nothing was kept.");
}

void MessagesCompanionController::setNoticeText(const QString& text) {
    setNotice(text.isEmpty() ? std::nullopt : std::optional<std::string>(text.toStdString()));
}

void MessagesCompanionController::clearPhotos() {
    setLinkedPhotoAssetIdentifiers({});
    setSelectedPhotoItems({});
}

void MessagesCompanionController::addPhotoItems(const QStringList& identifiers) {
    auto items = selectedPhotoItems_;
    for (const auto& identifier : identifiers) items.push_back(identifier.toStdString());
    setSelectedPhotoItems(items);
}

bool MessagesCompanionController::fixtureModeFromEnvironment() {
    return messages::isTruthy(std::getenv("TOLVA_UI_FIXTURE_MESSAGES"));
}

std::vector<MacMessagesSample> MessagesCompanionController::fixtureMessages(Date now) {
    static const char* const texts[] = {
        "Good morning, how are you feeling today?",
        "Want to go get dinner tomorrow? I can make the reservation.",
        "I miss you \u2764\ufe0f can't wait to see you.",
        "I'm sorry. I understand why that landed badly and want to talk it through.",
        "Haha okay that was actually very funny \U0001F602",
        "Drive safe and text me when you get home.",
    };
    std::vector<MacMessagesSample> samples;
    for (int i = 0; i < 52; ++i) {
        MacMessagesSample sample;
        sample.id = i;
        sample.isFromMe = i % 3 != 1;
        sample.sentAt = now + std::chrono::hours(10 * i - 520);
        if (sample.isFromMe) sample.text = texts[i % 6];
        samples.push_back(std::move(sample));
    }
    return samples;
}

void MessagesCompanionController::start(QCoro::Task<> task) { QCoro::connect(std::move(task), this, [] {}); }

void MessagesCompanionController::loadFixture() {
    const Date now = records::currentDate();
    setConversations({fixtureConversation(101, "+12025550143", 1284, 642, now - std::chrono::days(18)),
                      fixtureConversation(102, "+12025550178", 476, 221, monthsBefore(now, 7))});
    loadFixtureContactPresentations();
    setSelectedConversationID(conversations_.front().id);
    setAccessState({AccessKind::connected, {}});
    setDraft(std::nullopt);
}

void MessagesCompanionController::loadFixtureContactPresentations() {
    setContactPresentations({{101, fixturePresentation(101, "Juno Hale", "fixture-juno")},
                             {102, fixturePresentation(102, "Ivy Sorel", "fixture-ivy")}});
    setContactsAccessState(MacMessagesContactsAccessState::of(ContactsKind::available));
}

void MessagesCompanionController::connect() {
    if (usesFixture_) {
        loadFixture();
        return;
    }
    setAccessState({AccessKind::loading, {}});
    setNotice(std::nullopt);
    start(connectTask());
}

QCoro::Task<> MessagesCompanionController::connectTask() {
    QPointer<MessagesCompanionController> self(this);
    const int generation = ++connectGeneration_;
    auto reader = reader_;
    std::vector<MacMessagesConversation> list;
    std::optional<std::string> failure;
    bool needsAccess = false;
    try {
        auto work = runOnWorker([reader] { return reader->loadConversations(80); });
        list = co_await work;
    } catch (const ReaderError& error) {
        failure = error.what();
        needsAccess = error.kind() == ReaderError::Kind::fullDiskAccessRequired;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Only the latest connect applies: an older, slower one would put back an older list.
    if (!self || generation != connectGeneration_) co_return;
    if (failure) {
        setAccessState({AccessKind::failed, *failure, needsAccess});
        co_return;
    }
    // Nothing is chosen for the user: the list waits for a pick.
    setConversations(list);
    setAccessState({AccessKind::connected, {}});
    refreshContactPresentationsIfAuthorized();
    if (list.empty()) setNotice(platform::linuxWording("No local Messages conversations were found on this Mac."));
}

MacMessagesContactsAccessState MessagesCompanionController::mappedContactsState(
    velmora::messages::ContactsAuthorization status) const {
    auto mapped = MacMessagesContactsAccessState::mapped(status);
    // Asked and answered, yet still "never asked" (no address book to allow, here): the answer
    // stands until something changes, rather than an offer to ask the same again.
    if (mapped.kind == ContactsKind::notRequested && unchangedByAnswer_) {
        return MacMessagesContactsAccessState::unavailable(*unchangedByAnswer_);
    }
    return mapped;
}

void MessagesCompanionController::applyMappedContactsState() {
    setContactsAccessState(mappedContactsState(contactResolver_->authorizationStatus()));
}

void MessagesCompanionController::refreshContactPresentationsIfAuthorized() {
    if (usesFixture_) {
        loadFixtureContactPresentations();
        return;
    }
    applyMappedContactsState();
    if (contactsAccessState_.kind == ContactsKind::available) start(loadContactPresentations());
}

void MessagesCompanionController::requestContactPresentations() {
    if (usesFixture_) {
        loadFixtureContactPresentations();
        return;
    }
    setContactsAccessState(MacMessagesContactsAccessState::of(ContactsKind::loading));
    setNotice(std::nullopt);
    start(requestContactsTask());
}

QCoro::Task<> MessagesCompanionController::requestContactsTask() {
    QPointer<MessagesCompanionController> self(this);
    auto resolver = contactResolver_;
    struct Answer {
        std::optional<std::string> failure;
        velmora::messages::ContactsAuthorization status;
    };
    // The status after a refusal is read with it, off the main thread: it reads the contacts folder.
    auto work = runOnWorker([resolver] {
        try {
            resolver->requestAccess();
            return Answer{std::nullopt, velmora::messages::ContactsAuthorization::authorized};
        } catch (const std::exception& error) {
            return Answer{error.what(), resolver->authorizationStatus()};
        }
    });
    const Answer answer = co_await work;
    if (!self) co_return;
    hasAnsweredContactsRequest_ = true;
    unchangedByAnswer_.reset();
    if (const auto& failure = answer.failure) {
        // An answer that leaves Contacts "never asked" would only offer the same request again:
        // the state says why instead (the control shows the sentence, so no notice repeats it).
        if (MacMessagesContactsAccessState::mapped(answer.status).kind == ContactsKind::notRequested) {
            unchangedByAnswer_ = *failure;
            setContactsAccessState(mappedContactsState(answer.status));
            co_return;
        }
        setContactsAccessState(mappedContactsState(answer.status));
        setNotice(*failure);
        co_return;
    }
    co_await loadContactPresentations();
}

QCoro::Task<> MessagesCompanionController::loadContactPresentations() {
    QPointer<MessagesCompanionController> self(this);
    const int generation = ++presentationsGeneration_;
    setContactsAccessState(MacMessagesContactsAccessState::of(ContactsKind::loading));
    auto resolver = contactResolver_;
    auto list = conversations_;
    ContactPresentations presentations;
    std::map<std::int64_t, QString> avatars;
    std::optional<std::string> failure;
    try {
        // The contact pictures are decoded and scaled with the resolution, not when a row is drawn.
        auto work = runOnWorker([resolver, list] {
            auto found = resolver->presentations(list);
            std::map<std::int64_t, QString> pictures;
            for (const auto& [id, presentation] : found) {
                pictures.emplace(id, presentation.thumbnailImageData.empty()
                                         ? QString()
                                         : contactPicture(presentation.thumbnailImageData.front()));
            }
            return std::pair(std::move(found), std::move(pictures));
        });
        std::tie(presentations, avatars) = co_await work;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!self || generation != presentationsGeneration_) co_return;
    if (failure) {
        auto mapped = mappedContactsState(contactResolver_->authorizationStatus());
        if (mapped.kind == ContactsKind::available) mapped = MacMessagesContactsAccessState::unavailable(*failure);
        setContactsAccessState(mapped);
        co_return;
    }
    preparedAvatarURLs_ = std::move(avatars);
    setContactPresentations(presentations);
    setContactsAccessState(MacMessagesContactsAccessState::of(ContactsKind::available));
}

std::optional<MacMessagesContactPresentation> MessagesCompanionController::contactPresentation(
    const MacMessagesConversation& conversation) const {
    const auto found = contactPresentations_.find(conversation.id);
    if (found == contactPresentations_.end()) return std::nullopt;
    return found->second;
}

std::string MessagesCompanionController::displayTitle(const MacMessagesConversation& conversation) const {
    const auto found = contactPresentations_.find(conversation.id);
    return found == contactPresentations_.end() ? MacMessagesContactResolver::conversationDisplayName(conversation, {})
                                                : found->second.displayName;
}

std::vector<MacMessagesConversation> MessagesCompanionController::filteredConversations() const {
    const std::string query = text::lowercased(text::trimmed(searchText_));
    if (query.empty()) return conversations_;
    std::vector<MacMessagesConversation> matching;
    for (const auto& conversation : conversations_) {
        if (text::lowercased(displayTitle(conversation)).find(query) != std::string::npos ||
            text::lowercased(conversation.displayTitle).find(query) != std::string::npos) {
            matching.push_back(conversation);
        }
    }
    return matching;
}

std::optional<MacMessagesConversation> MessagesCompanionController::selectedConversation() const {
    if (!selectedConversationID_) return std::nullopt;
    for (const auto& conversation : conversations_) {
        if (conversation.id == *selectedConversationID_) return conversation;
    }
    return std::nullopt;
}

int MessagesCompanionController::analyzableConversationCount() const {
    return static_cast<int>(std::count_if(conversations_.begin(), conversations_.end(), [](const auto& conversation) {
        return conversation.participantCount == 1 && conversation.sentMessageCount >= 20;
    }));
}

void MessagesCompanionController::select(const MacMessagesConversation& conversation) {
    activeConversationAnalysisRequest_.reset();
    setIsAnalyzing(false);
    setSelectedConversationID(conversation.id);
    setIsShowingBatchResults(false);
    discardDraft();
}

void MessagesCompanionController::selectConversation(qint64 conversationID) {
    for (const auto& conversation : conversations_) {
        if (conversation.id == conversationID) {
            select(conversation);
            return;
        }
    }
}

void MessagesCompanionController::discardDraft() {
    setDraft(std::nullopt);
    setSelectedInsightIDs({});
    setNotice(std::nullopt);
}

}  // namespace velmora::app

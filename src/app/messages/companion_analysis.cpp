#include "app/messages/messages_companion_controller.h"
#include "records/dates.h"
#include "relationships/people_map_builder.h"
#include "relationships/relationship_text.h"
#include "relationships/replay_analyzer.h"
#include "relationships/role_detector.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

#include "app/worker.h"

namespace velmora::app {
namespace {

namespace text = relationships::text;
using relationships::Date;
using relationships::RelationshipReplayAnalyzer;
using relationships::RelationshipReplayBatchResult;

constexpr int kSingleAnalysisLimit = 25000;
constexpr int kBatchAnalysisLimit = 12000;
constexpr std::size_t kBatchConversations = 24;

std::string normalisedName(std::string_view name) { return text::lowercased(text::trimmed(name)); }

// Up to the first U+0020, leading spaces skipped; other white space does not split.
std::string firstWord(const std::string& name) {
    const std::size_t start = name.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    const std::size_t end = name.find(' ', start);
    return name.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<RelationshipMentionCandidate> matchingMentionCandidates(
    const std::string& name, const std::vector<std::string>& aliases,
    const std::vector<RelationshipMentionCandidate>& candidates) {
    std::vector<std::string> names{normalisedName(name)};
    for (const auto& alias : aliases) names.push_back(normalisedName(alias));
    std::erase_if(names, [](const std::string& n) { return text::characterCount(n) < 2; });
    std::vector<RelationshipMentionCandidate> matching;
    for (const auto& candidate : candidates) {
        const std::string key = normalisedName(candidate.name);
        if (text::characterCount(key) < 2) continue;
        const bool matches = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return n == key || firstWord(n) == key || firstWord(key) == n;
        });
        if (matches && std::find(matching.begin(), matching.end(), candidate) == matching.end()) {
            matching.push_back(candidate);
        }
    }
    return matching;
}

// Newest first; no date counts as the most distant past; equal dates keep their order.
template <class T, class DateOf>
void sortNewestFirst(std::vector<T>& items, DateOf dateOf) {
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
        const auto da = dateOf(a), db = dateOf(b);
        if (!db) return da.has_value();
        return da && *da > *db;
    });
}

}  // namespace

void MessagesCompanionController::analyzeSelectedConversation(
    const std::vector<RelationshipMentionCandidate>& mentionCandidates) {
    const auto conversation = selectedConversation();
    if (!conversation) return;
    RelationshipReplayAnalysisRequest request{relationships::newUUIDString(), conversation->id};
    activeConversationAnalysisRequest_ = request;
    ++batchGeneration_;  // a batch still running is overtaken
    analysisCancelled_ = std::make_shared<std::atomic<bool>>(false);
    setAnalyzedConversationCount(0);
    setAnalysisConversationTotal(0);
    setIsAnalyzing(true);
    setNotice(std::nullopt);
    setDraft(std::nullopt);
    setSelectedInsightIDs({});
    setIsShowingBatchResults(false);

    const std::string name = text::trimmed(personName_);
    const auto aliases = parsedAliases();
    std::vector<std::string> userMentions;
    for (const auto& candidate : matchingMentionCandidates(name, aliases, mentionCandidates)) {
        userMentions.insert(userMentions.end(), candidate.userMentions.begin(), candidate.userMentions.end());
    }
    start(singleAnalysisTask(std::move(request), *conversation, selectedWindow_, name, aliases, std::move(userMentions)));
}

QCoro::Task<> MessagesCompanionController::singleAnalysisTask(RelationshipReplayAnalysisRequest request,
                                                              MacMessagesConversation conversation,
                                                              RelationshipReplayWindow window, std::string name,
                                                              std::vector<std::string> aliases,
                                                              std::vector<std::string> userMentions) {
    QPointer<MessagesCompanionController> self(this);
    auto reader = reader_;
    const bool fixture = usesFixture_;
    std::optional<RelationshipReplayDraft> result;
    std::optional<std::string> failure;
    try {
        auto work = runOnWorker([reader, fixture, conversation, window] {
            const Date now = records::currentDate();
            const auto messages = fixture ? fixtureMessages(now)
                                          : reader->loadMessages(conversation.id,
                                                                 relationships::cutoffDate(window, now),
                                                                 kSingleAnalysisLimit);
            return RelationshipReplayAnalyzer::analyze(conversation, messages, window, now);
        });
        result = co_await work;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!self) co_return;
    if (!request.canApply(activeConversationAnalysisRequest_, selectedConversationID_)) {
        if (activeConversationAnalysisRequest_ == request) {
            activeConversationAnalysisRequest_.reset();
            setIsAnalyzing(false);
        }
        co_return;
    }
    activeConversationAnalysisRequest_.reset();
    setIsAnalyzing(false);
    if (failure) {
        setNotice(*failure);
        co_return;
    }
    setDraft(result);
    std::set<std::string> insightIDs;
    for (const auto& insight : result->insights) insightIDs.insert(insight.id);
    setSelectedInsightIDs(insightIDs);
    if (selectedRelationshipRole_ == RelationshipRole::unconfirmed) {
        setSelectedRelationshipRole(
            relationships::RelationshipRoleDetector::suggestion(*result, name, aliases, userMentions, std::nullopt).role);
    }
}

void MessagesCompanionController::analyzeAllConversations(
    const std::vector<RelationshipPerson>& existingPeople,
    const std::vector<RelationshipMentionCandidate>& mentionCandidates,
    std::shared_ptr<const vault::LocalDataVault> vault) {
    std::vector<MacMessagesConversation> eligible;
    for (const auto& conversation : conversations_) {
        if (conversation.participantCount == 1 && conversation.sentMessageCount >= 20) eligible.push_back(conversation);
    }
    sortNewestFirst(eligible, [](const MacMessagesConversation& c) { return c.lastMessageAt; });
    if (eligible.size() > kBatchConversations) eligible.resize(kBatchConversations);
    if (eligible.empty()) {
        setNotice("Tolva did not find any conversations with at least 20 sent messages yet.");
        return;
    }
    activeConversationAnalysisRequest_.reset();
    analysisCancelled_ = std::make_shared<std::atomic<bool>>(false);
    setAnalyzedConversationCount(0);
    setAnalysisConversationTotal(static_cast<int>(eligible.size()));
    setIsAnalyzing(true);
    setIsShowingBatchResults(false);
    setDraft(std::nullopt);
    setSelectedInsightIDs({});
    setBatchDrafts({});
    setPeopleMapCandidates({});
    setBatchSkippedCount(0);
    setNotice(std::nullopt);
    start(batchAnalysisTask(std::move(eligible), selectedWindow_, existingPeople, mentionCandidates, std::move(vault)));
}

QCoro::Task<> MessagesCompanionController::batchAnalysisTask(
    std::vector<MacMessagesConversation> conversations, RelationshipReplayWindow window,
    std::vector<RelationshipPerson> existingPeople, std::vector<RelationshipMentionCandidate> mentionCandidates,
    std::shared_ptr<const vault::LocalDataVault> vault) {
    QPointer<MessagesCompanionController> self(this);
    auto reader = reader_;
    const bool fixture = usesFixture_;
    const int generation = ++batchGeneration_;
    auto cancelled = analysisCancelled_;
    // Each conversation read is counted on the main thread while the batch is still current.
    auto progress = [self, generation](int done) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, generation, done] {
            if (self && self->batchGeneration_ == generation) self->setAnalyzedConversationCount(done);
        }, Qt::QueuedConnection);
    };
    RelationshipReplayBatchResult result;
    std::optional<std::string> failure;
    try {
        auto work = runOnWorker([reader, fixture, conversations, window, cancelled, progress] {
            RelationshipReplayBatchResult batch;
            const Date now = records::currentDate();
            int done = 0;
            for (const auto& conversation : conversations) {
                if (cancelled->load()) break;
                const auto messages = fixture ? fixtureMessages(now)
                                              : reader->loadMessages(conversation.id,
                                                                     relationships::cutoffDate(window, now),
                                                                     kBatchAnalysisLimit);
                try {
                    batch.drafts.push_back(RelationshipReplayAnalyzer::analyze(conversation, messages, window, now));
                } catch (const RelationshipReplayAnalyzer::AnalysisError&) {
                    ++batch.skippedCount;
                }
                progress(++done);
            }
            sortNewestFirst(batch.drafts, [](const RelationshipReplayDraft& d) { return d.lastMessageAt; });
            return batch;
        });
        result = co_await work;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Cancelled, or overtaken by another analysis: this batch publishes nothing.
    if (!self || generation != batchGeneration_ || cancelled->load()) co_return;
    std::vector<RelationshipPeopleMapCandidate> candidates;
    if (!failure) {
        // The map searches every local document's text for each person: on a worker too, over
        // the conversations and contact names as they are now.
        auto batch = std::make_shared<const RelationshipReplayBatchResult>(result);
        const auto listed = conversations_;
        const auto presentations = contactPresentations_;
        auto build = [batch, listed, presentations, existingPeople, mentionCandidates, vault] {
            return relationships::RelationshipPeopleMapBuilder::candidates(
                *batch, listed, presentations, existingPeople, mentionCandidates, vault.get(), records::currentDate());
        };
        try {
            candidates = co_await runOnWorker(std::move(build));
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (!self || generation != batchGeneration_ || cancelled->load()) co_return;
    }
    setIsAnalyzing(false);
    setAnalyzedConversationCount(0);
    setAnalysisConversationTotal(0);
    if (failure) {
        setNotice(*failure);
        co_return;
    }
    setBatchDrafts(result.drafts);
    setPeopleMapCandidates(candidates);
    setBatchSkippedCount(result.skippedCount);
    setIsShowingBatchResults(true);
    if (result.drafts.empty()) {
        setNotice("Tolva did not find enough readable sent messages in the selected window.");
    } else if (candidates.empty()) {
        setNotice("Tolva found message patterns, but needs Contact names before it can make a simple people map.");
    }
}

void MessagesCompanionController::reviewBatchDraft(const RelationshipReplayDraft& draft) {
    activeConversationAnalysisRequest_.reset();
    ++batchGeneration_;
    setIsAnalyzing(false);
    setSelectedConversationID(draft.conversationID);
    setDraft(draft);
    std::set<std::string> insightIDs;
    for (const auto& insight : draft.insights) insightIDs.insert(insight.id);
    setSelectedInsightIDs(insightIDs);
    setIsShowingBatchResults(false);
    setNotice(std::nullopt);
}

int MessagesCompanionController::includedPeopleMapCount() const {
    return static_cast<int>(std::count_if(peopleMapCandidates_.begin(), peopleMapCandidates_.end(),
                                          [](const auto& candidate) { return candidate.isIncluded; }));
}

}  // namespace velmora::app

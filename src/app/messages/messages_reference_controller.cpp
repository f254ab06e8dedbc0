#include "app/messages/messages_reference_controller.h"
#include "records/dates.h"
#include "relationships/relationship_text.h"
#include "relationships/replay_records.h"

#include <QPointer>
#include <algorithm>
#include <cstdlib>
#include <set>

#include "app/worker.h"

namespace velmora::app {
namespace {

namespace text = relationships::text;
using relationships::Date;
using velmora::messages::MacMessagesSample;

constexpr std::size_t kMaximumReferences = 18;
constexpr int kExampleReadLimit = 1500;
constexpr const char* kExamplesUnavailable =
    "Messages examples are unavailable right now. The rest of this person's references are still visible.";

ConnectionsMessagesReference fixtureReference(std::int64_t id, const char* name, std::vector<std::string> aliases,
                                              int sent, Date last) {
    return {id, name, std::move(aliases), sent, last, std::nullopt};
}

std::vector<std::string> whiteSpaceWords(const std::string& name) {
    std::vector<std::string> words;
    std::string current;
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!current.empty()) words.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

}  // namespace

ConnectionsMessagesReferenceController::ConnectionsMessagesReferenceController(
    std::shared_ptr<const velmora::messages::MessagesSource> reader,
    std::shared_ptr<const velmora::messages::MacMessagesContactResolver> resolver, bool usesFixture, QObject* parent)
    : QObject(parent),
      reader_(std::move(reader)),
      contactResolver_(std::move(resolver)),
      usesFixture_(usesFixture),
      examplesRequestID_(relationships::newUUIDString()) {}

bool ConnectionsMessagesReferenceController::fixtureModeFromEnvironment() {
    if (messages::isTruthy(std::getenv("TOLVA_UI_FIXTURE_MESSAGES"))) return true;
    return messages::isTruthy(std::getenv("TOLVA_UI_FIXTURE_SIGNED_IN"));
}

void ConnectionsMessagesReferenceController::connectIfAvailable() {
    if (didConnect_) return;
    didConnect_ = true;
    if (usesFixture_) {
        setReferences(fixtureReferences(records::currentDate()));
        return;
    }
    if (contactResolver_->authorizationStatus() != velmora::messages::ContactsAuthorization::authorized) return;
    QCoro::connect(connectTask(), this, [] {});
}

QCoro::Task<> ConnectionsMessagesReferenceController::connectTask() {
    QPointer<ConnectionsMessagesReferenceController> self(this);
    auto reader = reader_;
    auto resolver = contactResolver_;
    try {
        auto work = runOnWorker([reader, resolver] {
            const auto conversations = reader->loadConversations(80);
            return makeReferences(conversations, resolver->presentations(conversations));
        });
        auto references = co_await work;
        if (self) setReferences(references);
    } catch (const std::exception&) {
        // The people screen stays quiet when Messages cannot be read.
    }
}

void ConnectionsMessagesReferenceController::loadExamplesFor(const QVariant& conversationID) {
    if (conversationID.isNull() || !conversationID.isValid()) loadExamples(std::nullopt);
    else loadExamples(conversationID.toLongLong());
}

void ConnectionsMessagesReferenceController::loadExamples(std::optional<std::int64_t> conversationID) {
    if (!conversationID) {
        examplesRequestID_ = relationships::newUUIDString();
        setExamplesState({});
        return;
    }
    if ((examplesState_.kind == ExamplesState::Kind::loading || examplesState_.kind == ExamplesState::Kind::loaded) &&
        examplesState_.conversationID == *conversationID) {
        return;
    }
    examplesRequestID_ = relationships::newUUIDString();
    setExamplesState({ExamplesState::Kind::loading, *conversationID, {}, {}});
    QCoro::connect(examplesTask(*conversationID, examplesRequestID_), this, [] {});
}

QCoro::Task<> ConnectionsMessagesReferenceController::examplesTask(std::int64_t conversationID, std::string requestID) {
    QPointer<ConnectionsMessagesReferenceController> self(this);
    auto reader = reader_;
    const bool fixture = usesFixture_;
    ExamplesState result;
    try {
        auto work = runOnWorker([reader, fixture, conversationID] {
            const Date now = records::currentDate();
            const auto samples =
                fixture ? fixtureSamples(now)
                        : reader->loadMessages(conversationID,
                                               relationships::cutoffDate(relationships::RelationshipReplayWindow::oneYear, now),
                                               kExampleReadLimit);
            return examples(conversationID, samples);
        });
        auto examples = co_await work;
        result = {ExamplesState::Kind::loaded, conversationID, std::move(examples), {}};
    } catch (const std::exception&) {
        result = {ExamplesState::Kind::failed, conversationID, {}, kExamplesUnavailable};
    }
    if (!self || examplesRequestID_ != requestID) co_return;
    setExamplesState(result);
}

std::vector<ConnectionsMessageExample> ConnectionsMessagesReferenceController::examples(
    std::int64_t conversationID, const std::vector<MacMessagesSample>& samples) {
    std::vector<ConnectionsMessageExample> kept;
    std::set<std::string> seen;
    for (auto sample = samples.rbegin(); sample != samples.rend() && kept.size() < 3; ++sample) {
        if (!sample->isFromMe) continue;
        std::string compacted = text::compact(sample->text, 180);
        if (text::characterCount(compacted) <= 2 || !seen.insert(text::lowercased(compacted)).second) continue;
        kept.push_back({std::to_string(conversationID) + ":" + std::to_string(sample->id), std::move(compacted),
                        sample->sentAt});
    }
    return kept;
}

std::vector<ConnectionsMessagesReference> ConnectionsMessagesReferenceController::makeReferences(
    const std::vector<velmora::messages::MacMessagesConversation>& conversations,
    const std::map<std::int64_t, velmora::messages::MacMessagesContactPresentation>& presentations) {
    std::vector<ConnectionsMessagesReference> references;
    for (const auto& conversation : conversations) {
        if (conversation.participantCount != 1 || conversation.sentMessageCount <= 0) continue;
        const auto found = presentations.find(conversation.id);
        if (found == presentations.end() || found->second.contactNames.empty()) continue;
        const auto& presentation = found->second;
        const std::string name = text::trimmed(presentation.displayName);
        if (text::characterCount(name) <= 1) continue;
        std::vector<std::string> candidates;
        if (const auto words = whiteSpaceWords(name); !words.empty()) candidates.push_back(words.front());
        candidates.insert(candidates.end(), presentation.contactNames.begin(), presentation.contactNames.end());
        std::erase_if(candidates, [&](const std::string& alias) { return text::compareIgnoringCase(alias, name) == 0; });
        std::optional<std::string> thumbnail;
        if (!presentation.thumbnailImageData.empty()) thumbnail = presentation.thumbnailImageData.front();
        references.push_back({conversation.id, name, std::move(candidates), conversation.sentMessageCount,
                              conversation.lastMessageAt, std::move(thumbnail)});
    }
    std::stable_sort(references.begin(), references.end(), [](const auto& a, const auto& b) {
        const Date da = a.lastMessageAt.value_or(Date::min()), db = b.lastMessageAt.value_or(Date::min());
        if (da != db) return da > db;
        return a.sentMessageCount > b.sentMessageCount;
    });
    if (references.size() > kMaximumReferences) references.resize(kMaximumReferences);
    return references;
}

std::vector<ConnectionsMessagesReference> ConnectionsMessagesReferenceController::fixtureReferences(Date now) {
    using std::chrono::seconds;
    return {fixtureReference(104, "Owen", {"O"}, 1284, now),
            fixtureReference(101, "Juno Hale", {"Juno"}, 642, now),
            fixtureReference(102, "Lulu", {"Louisa"}, 488, now - seconds(5400)),
            fixtureReference(105, "Robin Marsh", {"Robin"}, 376, now - seconds(9400)),
            fixtureReference(106, "Tess Lowry", {"Tess"}, 521, now - seconds(12400)),
            fixtureReference(103, "Arlo", {}, 205, now - seconds(18000))};
}

std::vector<MacMessagesSample> ConnectionsMessagesReferenceController::fixtureSamples(Date now) {
    using std::chrono::seconds;
    return {{1, true, now - seconds(86400), "Dinner this week? I found the place we talked about."},
            {2, false, now - seconds(82000), ""},
            {3, true, now - seconds(42000), "Made me think of you haha \U0001F495"},
            {4, true, now - seconds(3600), "Text me when you get home safe."}};
}

QVariantList ConnectionsMessagesReferenceController::referencesVariant() const {
    QVariantList out;
    for (const auto& r : references_) {
        QStringList aliases;
        for (const auto& alias : r.aliases) aliases << QString::fromStdString(alias);
        out << QVariantMap{{"conversationID", QVariant::fromValue<qint64>(r.conversationID)},
                           {"name", QString::fromStdString(r.name)},
                           {"aliases", aliases},
                           {"sentMessageCount", r.sentMessageCount},
                           {"lastMessageAt", messages::dateVariant(r.lastMessageAt)},
                           {"thumbnailImageData", r.thumbnailImageData ? QVariant(QByteArray::fromStdString(*r.thumbnailImageData))
                                                                       : QVariant()}};
    }
    return out;
}

QVariantMap ConnectionsMessagesReferenceController::examplesStateVariant() const {
    static const char* const kinds[] = {"loading", "loaded", "failed", "idle"};
    QVariantList examples;
    for (const auto& e : examplesState_.examples) {
        examples << QVariantMap{
            {"id", QString::fromStdString(e.id)},
            {"text", QString::fromStdString(e.text)},
            {"sentAt", messages::dateVariant(e.sentAt)}};
    }
    return {{"kind", kinds[static_cast<int>(examplesState_.kind)]},
            {"conversationID", QVariant::fromValue<qint64>(examplesState_.conversationID)},
            {"examples", examples},
            {"message", QString::fromStdString(examplesState_.message)}};
}

}  // namespace velmora::app

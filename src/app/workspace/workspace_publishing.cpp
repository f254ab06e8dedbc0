#include "app/json_variant.h"
#include "app/worker.h"
#include "app/workspace/personalization_variant.h"
#include "app/workspace/workspace_facet.h"
#include <QCoroFuture>
#include <QPointer>

#include "app/app_services.h"
#include "worldmodel/personal_world_model.h"
#include "worldmodel/personal_world_model_adapter.h"

namespace velmora::app {

QVariantMap personalizationVariant(const assistant::PersonalizationSnapshot& s) {
    QVariantMap map{
        {QStringLiteral("userID"), QString::fromStdString(s.user.id)},
        {QStringLiteral("displayName"), QString::fromStdString(s.user.displayName())},
        {QStringLiteral("headline"), QString::fromStdString(s.headline)},
        {QStringLiteral("contextBundle"), toVariant(s.contextBundle.toJSON())},
        {QStringLiteral("totalTraitCount"), s.totalTraitCount},
        {QStringLiteral("connectedSources"), toQStringList(s.connectedSources)},
        {QStringLiteral("traitHighlights"), toQStringList(s.traitHighlights)},
        {QStringLiteral("lifeThreads"), toQStringList(s.lifeThreads)},
        {QStringLiteral("memoryHighlights"), toQStringList(s.memoryHighlights)},
        {QStringLiteral("chatGPTTopics"), toQStringList(s.chatGPTTopics)},
        {QStringLiteral("hasChatGPTConnection"), s.hasChatGPTConnection},
    };
    if (s.chatGPTCustomInstructions) {
        map.insert(QStringLiteral("chatGPTCustomInstructions"), QString::fromStdString(*s.chatGPTCustomInstructions));
    }
    if (s.recentSoloThread) {
        map.insert(QStringLiteral("recentSoloThreadRecap"), QString::fromStdString(s.recentSoloThread->recap));
    }
    return map;
}

void WorkspaceFacet::publishPersonalization(std::optional<assistant::PersonalizationSnapshot> snapshot) {
    state_.personalization = std::move(snapshot);
    if (!state_.personalization) {
        model_.setPersonalization({});
        return;
    }
    model_.setPersonalization(personalizationVariant(*state_.personalization));
}

void WorkspaceFacet::publishMessages(std::vector<records::ChatBubble> messages) {
    // While a reply streams only its bubble changes: the others keep the value published before,
    // which spares converting the whole conversation per token and lets the timeline see at a
    // glance that their rows are unchanged.
    QVariantList list;
    list.reserve(qsizetype(messages.size()));
    for (size_t i = 0; i < messages.size(); ++i) {
        const bool unchanged = i < state_.messages.size() && qsizetype(i) < publishedMessages_.size()
                               && messages[i] == state_.messages[i];
        list.append(unchanged ? publishedMessages_[qsizetype(i)] : toVariant(messages[i].toJSON()));
    }
    state_.messages = std::move(messages);
    publishedMessages_ = list;
    model_.setMessages(list);
}

void WorkspaceFacet::publishConvertedMessages(std::vector<records::ChatBubble> messages, QVariantList converted) {
    state_.messages = std::move(messages);
    publishedMessages_ = converted;
    model_.setMessages(converted);
}

// The views list the sessions by title and model; their messages, which grow with every
// thread, stay in the typed state, where only the open thread is read from.
void WorkspaceFacet::publishLocalSessions(std::vector<storage::LocalConversationSession> sessions) {
    state_.localSessions = std::move(sessions);
    QVariantList list;
    list.reserve(qsizetype(state_.localSessions.size()));
    for (const auto& session : state_.localSessions) list.append(toVariant(session.summaryJSON()));
    model_.setLocalSessions(list);
}

// The vault is moved in, not copied; the views' copy is the shared vault itself, whose facets
// build their own lists from it. The replaced vault is let go of on a worker.
void WorkspaceFacet::publishVault(std::optional<vault::LocalDataVault> vault) {
    PublishedVault previous = std::exchange(state_.localDataVault, PublishedVault(std::move(vault)));
    refreshVaultTexts();
    model_.setLocalDataVault(state_.localDataVault ? QVariant::fromValue(state_.localDataVault.shared()) : QVariant());
    releaseOnWorker(previous.release());
}

// The views' copy is a shared snapshot, not a document: encoding the model, which grows with
// the user's evidence, took seconds on the main thread after every saved turn.
// Moved in, not copied, and the replaced model is let go of on a worker, like the vault.
void WorkspaceFacet::publishWorldModel(std::optional<worldmodel::PersonalWorldModel> model) {
    PublishedWorldModel previous = std::exchange(state_.personalWorldModel, PublishedWorldModel(std::move(model)));
    ++worldModelRevision_;
    const auto& shared = state_.personalWorldModel.shared();
    model_.setPersonalWorldModel(shared ? QVariant::fromValue(shared) : QVariant());
    releaseOnWorker(previous.release());
}

// Reading, merging and encrypting the model grow with the user's evidence: all of it runs on
// the writer, from the published snapshots, which are shared rather than copied.
// One refresh runs at a time. A refresh begun after another was asked reads everything that one
// asked for, so a burst of saves (a turn after each Return, a role after each click) costs one
// refresh behind the running one rather than one each, each merged again on every publication.
QCoro::Task<bool> WorkspaceFacet::refreshWorldModelFromPublished(std::string ownerKey, std::function<bool()> stillCurrent) {
    QPointer<WorkspaceFacet> self(this);
    const quint64 asked = ++worldModelRefreshesAsked_;
    for (;;) {
        while (worldModelRefreshRun_) {
            auto running = worldModelRefreshRun_->future();
            co_await running;
            if (!self) co_return false;
        }
        if (!stillCurrent()) co_return false;
        if (worldModelRefreshedThrough_ >= asked && worldModelRefreshedOwner_ == ownerKey) co_return true;

        worldModelRefreshRun_.emplace();
        worldModelRefreshRun_->start();
        const quint64 covers = worldModelRefreshesAsked_;
        const auto revision = worldModelRevision_;
        auto published = state_.personalWorldModel.shared();
        auto vault = state_.localDataVault.shared();
        auto people = hooks_.worldModelPeople ? hooks_.worldModelPeople()
                                              : std::vector<worldmodel::PersonalWorldModelAdapter::Person>{};
        auto sessions = state_.localSessions;
        auto store = services_.personalWorldModelStore;
        const quint64 clears = vaultFileWrites_->clears;
        auto refresh = [store, ownerKey, published = std::move(published), vault = std::move(vault),
                        people = std::move(people), sessions = std::move(sessions), files = vaultFileWrites_,
                        clears]() -> std::optional<worldmodel::PersonalWorldModel> {
            const auto now = records::currentDate();
            const auto merge = [&](const worldmodel::PersonalWorldModel& base) {
                return worldmodel::PersonalWorldModelAdapter::merging(base, vault.get(), people, sessions, now);
            };
            // Stored before a clear deletes the model, or not at all.
            const std::lock_guard lock(files->mutex);
            if (files->clears != clears) return std::nullopt;
            // Without a published model the stored one is the base, as at start-up.
            if (!published) return worldmodel::refreshPersonalWorldModel(*store, ownerKey, merge, now);
            auto merged = merge(*published);
            if (!(merged == *published)) store->save(merged);
            return merged;
        };
        auto work = runOnWorker(std::move(refresh), &worldModelWriter_);
        std::optional<worldmodel::PersonalWorldModel> refreshed;
        std::exception_ptr failure;
        try {
            refreshed = co_await work;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return false;
        // Those waiting go on once this one's outcome is settled below.
        worldModelRefreshRun_->finish();
        worldModelRefreshRun_.reset();
        if (failure) std::rethrow_exception(failure);
        const bool current = stillCurrent() && refreshed.has_value();
        if (!current || worldModelRevision_ != revision) {
            // A model that is not published is as large as one that is: freed off the main thread too.
            releaseOnWorker(std::move(refreshed));
            if (!current) co_return false;
            continue;
        }
        publishWorldModel(std::move(refreshed));
        worldModelRefreshedThrough_ = covers;
        worldModelRefreshedOwner_ = ownerKey;
        co_return true;
    }
}

}  // namespace velmora::app

#include "app/json_variant.h"
#include "app/worker.h"
#include "app/workspace/personalization_variant.h"
#include "app/workspace/workspace_facet.h"
#include <QCoroFuture>
#include <QCoroTimer>
#include <QPointer>

#include "app/app_services.h"
#include "app/workspace/world_model_consolidation.h"
#include "records/dates.h"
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
    publishSharedVault(vault ? std::make_shared<const vault::LocalDataVault>(std::move(*vault)) : nullptr);
}

void WorkspaceFacet::publishWrittenVault(const WrittenVault& written) {
    if (!written.vault || written.sequence < publishedVaultWrite_) return;
    publishedVaultWrite_ = written.sequence;
    publishSharedVault(written.vault);
}

void WorkspaceFacet::publishSharedVault(std::shared_ptr<const vault::LocalDataVault> vault) {
    PublishedVault previous = std::exchange(state_.localDataVault, PublishedVault(std::move(vault)));
    refreshVaultTexts();
    model_.setLocalDataVault(state_.localDataVault ? QVariant::fromValue(state_.localDataVault.shared()) : QVariant());
    releaseOnWorker(previous.release());
}

// The views' copy is a shared snapshot, not a document: encoding the model, which grows with
// the user's evidence, took seconds on the main thread after every saved turn.
// Moved in, not copied, and the replaced model is let go of on a worker, like the vault.
void WorkspaceFacet::publishWorldModel(std::optional<worldmodel::PersonalWorldModel> model) {
    publishSharedWorldModel(model ? std::make_shared<const worldmodel::PersonalWorldModel>(std::move(*model)) : nullptr);
}

void WorkspaceFacet::publishSharedWorldModel(std::shared_ptr<const worldmodel::PersonalWorldModel> model) {
    PublishedWorldModel previous = std::exchange(state_.personalWorldModel, PublishedWorldModel(std::move(model)));
    ++worldModelRevision_;
    const auto& shared = state_.personalWorldModel.shared();
    model_.setPersonalWorldModel(shared ? QVariant::fromValue(shared) : QVariant());
    releaseOnWorker(previous.release());
}

// Copying, changing, encoding, sealing and writing the model grow with the user's evidence: all of
// it runs on the writer, in the order the changes were asked, each on what the one before left.
// The main thread only hands the change over and publishes the result.
QCoro::Task<std::shared_ptr<const worldmodel::PersonalWorldModel>> WorkspaceFacet::writeWorldModel(
    std::string ownerKey, WorldModelSave save, WorldModelChange change) {
    using worldmodel::PersonalWorldModel;
    QPointer<WorkspaceFacet> self(this);
    const auto ticket = vaultFileWrites_->ticket(/*outlivesLock=*/true);
    const quint64 lock = lockGeneration_;
    auto write = [store = services_.personalWorldModelStore, files = vaultFileWrites_, ticket, ownerKey, save,
                  change = std::move(change)]() -> std::shared_ptr<const PersonalWorldModel> {
        // Stored before a clear deletes the model, or not at all.
        const std::lock_guard guard(files->mutex);
        if (!files->wanted(ticket)) return nullptr;
        const auto current = files->currentWorldModel(*store, ownerKey);
        std::optional<PersonalWorldModel> fresh;
        if (!current) fresh = PersonalWorldModel::empty(ownerKey, records::currentDate());
        const PersonalWorldModel& base = current ? *current : *fresh;
        auto changed = change(base);
        if (!changed) return nullptr;
        const bool same = *changed == base;
        if (save == WorldModelSave::always || !same) store->save(*changed);
        // An unchanged refresh keeps the model published; a correction publishes what it saved.
        auto written = save == WorldModelSave::whenChanged && same && current
                           ? current
                           : std::make_shared<const PersonalWorldModel>(std::move(*changed));
        files->keepWorldModel(*store, written, ticket);
        return written;
    };
    auto work = runOnWorker(std::move(write), &worldModelWriter_);
    ++pendingWorldModelWrites_;
    struct Pending {
        QPointer<WorkspaceFacet> facet;
        ~Pending() {
            if (facet) --facet->pendingWorldModelWrites_;
        }
    } pending{self};
    auto written = co_await work;
    if (!self) co_return std::shared_ptr<const PersonalWorldModel>();
    const auto keys = sessionOwnerKeys();
    const bool current = lock == lockGeneration_ && ticket.clears == vaultFileWrites_->clears &&
                         privateWorkspaceLoadAllowed_ && !keys.empty() && keys.front() == ownerKey;
    if (!written || !current) {
        // Stored for the owner's next load; as large as a published model, so freed off the main thread.
        releaseOnWorker(std::move(written));
        co_return std::shared_ptr<const PersonalWorldModel>();
    }
    publishSharedWorldModel(written);
    co_return written;
}

// One refresh runs at a time. A refresh begun after another was asked reads everything that one
// asked for, so a burst of saves (a turn after each Return, a role after each click) costs one
// refresh behind the running one rather than one each.
QCoro::Task<bool> WorkspaceFacet::refreshWorldModelFromPublished(std::string ownerKey, std::function<bool()> stillCurrent) {
    QPointer<WorkspaceFacet> self(this);
    const quint64 asked = ++worldModelRefreshesAsked_;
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
    // Shared, not copied: the writer reads them.
    auto vault = state_.localDataVault.shared();
    auto people = std::make_shared<const std::vector<worldmodel::PersonalWorldModelAdapter::Person>>(
        hooks_.worldModelPeople ? hooks_.worldModelPeople()
                                : std::vector<worldmodel::PersonalWorldModelAdapter::Person>{});
    auto sessions = state_.localSessions.shared();
    auto merge = [vault = std::move(vault), people = std::move(people),
                  sessions = std::move(sessions)](const worldmodel::PersonalWorldModel& latest) {
        return std::optional(worldmodel::PersonalWorldModelAdapter::merging(latest, vault.get(), *people, *sessions,
                                                                           records::currentDate()));
    };
    std::shared_ptr<const worldmodel::PersonalWorldModel> refreshed;
    std::exception_ptr failure;
    try {
        auto write = writeWorldModel(ownerKey, WorldModelSave::whenChanged, std::move(merge));
        refreshed = co_await write;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return false;
    // Those waiting go on once this one's outcome is settled below.
    worldModelRefreshRun_->finish();
    worldModelRefreshRun_.reset();
    if (failure) std::rethrow_exception(failure);
    if (!refreshed || !stillCurrent()) co_return false;
    worldModelRefreshedThrough_ = covers;
    worldModelRefreshedOwner_ = ownerKey;
    co_return true;
}

QCoro::Task<> WorkspaceFacet::settleWorldModelWrites() {
    QPointer<WorkspaceFacet> self(this);
    while (self && self->pendingWorldModelWrites_ > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
}

QCoro::Task<> WorkspaceFacet::followVaultChange(std::string ownerKey, bool schedulesConsolidation,
                                                std::function<bool()> stillCurrent) {
    QPointer<WorkspaceFacet> self(this);
    try {
        auto refresh = refreshWorldModelFromPublished(std::move(ownerKey), stillCurrent);
        if (!co_await refresh) co_return;
    } catch (const std::exception& error) {
        if (self && stillCurrent()) model_.setErrorMessage(QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self || !schedulesConsolidation) co_return;
    worldModelConsolidation().schedule(WorldModelConsolidation::Trigger::vaultRefresh);
}

}  // namespace velmora::app

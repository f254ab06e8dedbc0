#include "relationships/velmora_portrait_loader.h"
#include "account/api_client_error.h"
#include "relationships/people_context.h"
#include "relationships/relationship_text.h"
#include "vault/local_data_vault_coding.h"
#include "worldmodel/consolidation_scheduling.h"

#include "app/people/people_facet.h"

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/chat/chat_facet.h"
#include "app/failure_log.h"
#include "app/json_variant.h"
#include "app/worker.h"
#include "app/people/relationship_people_context.h"
#include "app/workspace/workspace_facet.h"
#include "app/workspace/world_model_consolidation.h"
#include "platform/linux_wording.h"

#include <QCoroTimer>
#include <QPointer>

namespace velmora::app {

using relationships::RelationshipPeopleChange;
using relationships::RelationshipPeopleOperations;
using relationships::RelationshipPeopleRefusal;
using relationships::RelationshipPerson;
using relationships::RelationshipRole;

PeopleFacet::PeopleFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace, ChatFacet& chat)
    : QObject(&model), model_(model), services_(services), workspace_(workspace), chat_(chat) {
    peopleWriter_.setMaxThreadCount(1);
    photoReferences = std::make_shared<relationships::RelationshipPhotoReferenceService>(
        relationships::RelationshipPhotoReferenceService::defaultPicturesFolder());
    auto& hooks = workspace_.hooks();
    hooks.applyRelationshipPeople = [this](const std::string& owner, std::vector<RelationshipPerson> people) {
        // The workspace reads the file beside the vault, on any worker: once this facet has read
        // the owner's people itself (for a change asked meanwhile) its list is the newer one.
        if (loadedOwner_ == owner || readingOwner_ == owner) return;
        applyLoadedPeople(owner, std::move(people));
    };
    hooks.dropRelationshipPeople = [this] { dropPeople(); };
    hooks.worldModelPeople = [this] { return worldModelPeople(); };
    portraits_ = new AccountPortraits(
        [client = services_.apiClient](const std::string& userID, std::stop_token stop) {
            return client->getPersonProfileByUserID(userID, stop);
        },
        [](const std::string& url, std::stop_token stop) { return relationships::VelmoraPortraitLoader::load(url, stop); },
        this);
    for (auto signal : {&AppModel::relationshipPeopleChanged, &AppModel::localDataVaultChanged,
                        &AppModel::localSessionsChanged, &AppModel::messagesChanged, &AppModel::localModelStatusChanged}) {
        connect(&model_, signal, this, &PeopleFacet::peopleStateChanged);
    }
    connect(&workspace_, &WorkspaceFacet::readingVaultChanged, this, &PeopleFacet::preparingChanged);
    watchProjectionRevision();
    watchDossier();
    publishPeople(storedPeople_);
}

RelationshipPeopleOperations PeopleFacet::operations() const {
    return {*services_.relationshipPeopleStore, *services_.localDataVaultStore};
}

// --- loading and publishing ------------------------------------------------------------------

void PeopleFacet::loadPeople(const std::string& owner) {
    setDrafts({});
    std::vector<RelationshipPerson> loaded;
    try {
        loaded = services_.relationshipPeopleStore->load(owner);
    } catch (...) {
        dropPeople();
        throw;
    }
    applyLoadedPeople(owner, std::move(loaded));
}

void PeopleFacet::applyLoadedPeople(const std::string& owner, std::vector<RelationshipPerson> people) {
    setDrafts({});
    loadedOwner_ = owner;
    ++saveGeneration_;
    dropQueuedSaves();
    storedPeople_ = std::make_shared<const std::vector<RelationshipPerson>>(std::move(people));
    publishPeople(storedPeople_);
}

void PeopleFacet::dropPeople() {
    loadedOwner_.reset();
    readingOwner_.reset();
    ++readGeneration_;
    for (const auto& waiting : std::exchange(afterRead_, {})) {
        if (waiting.outcome) waiting.outcome(notStoredSentence());
    }
    ++privateGeneration_;
    ++saveGeneration_;
    dropQueuedSaves();
    storedPeople_ = std::make_shared<const std::vector<RelationshipPerson>>();
    setDrafts({});
    mentions_.clear();
    mentionInputs_.reset();
    publishPeople(storedPeople_);
    forgetProjection();
}

void PeopleFacet::publishPeople(PeopleSnapshot people) {
    auto before = std::exchange(people_, std::move(people));
    ++peopleRevision_;
    // A turn in flight keeps the list it started with.
    chat_.setPeopleContextSource(std::make_shared<const people::RelationshipPeopleContext>(people_));
    releaseOnWorker(std::move(before));
    const auto& personalization = workspace_.privateState().personalization;
    portraits_->update(personalization ? std::optional(personalization->user.id) : std::nullopt, *people_);
    publishPeopleList();
    // What reads people_ follows at once; the views' list when it is built.
    Q_EMIT peopleStateChanged();
    checkProjectionRevision();
}

void PeopleFacet::showPeopleList(QVariantList list) {
    QVariantList before = model_.relationshipPeople();
    model_.setRelationshipPeople(list);
    releaseOnWorker(std::move(before));
}

// Converting every person takes a while with many people: the views' list follows people_ a
// frame or two later, and only the newest publication's list is shown.
void PeopleFacet::publishPeopleList() {
    const quint64 generation = ++listGeneration_;
    if (people_->empty()) {
        // Nothing to convert; a lock or a clearing empties the list at once.
        shownListGeneration_ = generation;
        showPeopleList({});
        return;
    }
    auto run = [](QPointer<PeopleFacet> self, quint64 generation, PeopleSnapshot people) -> QCoro::Task<> {
        auto work = runOnWorker([people] {
            QVariantList list;
            list.reserve(qsizetype(people->size()));
            for (const auto& person : *people) list.append(toVariant(person.toJSON()));
            return list;
        });
        QVariantList list = co_await work;
        if (!self || generation != self->listGeneration_) {
            releaseOnWorker(std::move(list));
            co_return;
        }
        self->shownListGeneration_ = generation;
        self->showPeopleList(std::move(list));
    };
    QCoro::connect(run(this, generation, people_), this, [] {});
}

std::optional<std::string> PeopleFacet::writableOwner() {
    const auto keys = workspace_.sessionOwnerKeys();
    if (keys.empty()) return std::nullopt;
    // A list never read (the guest workspace loads none) is read before it is written over.
    if (loadedOwner_ != keys.front()) loadPeople(keys.front());
    return keys.front();
}

namespace {

// The list of a queued change, shared with it rather than copied.
template <class Save>
std::shared_ptr<const std::vector<RelationshipPerson>> peopleOf(const std::shared_ptr<const Save>& save) {
    return {save, &save->people};
}

}  // namespace

QString PeopleFacet::notStoredSentence() {
    return toQString(platform::linuxWording("Could not save that change on this Mac. Please try again."));
}

const std::vector<RelationshipPerson>& PeopleFacet::latestPeople() const {
    return pendingSaves_.empty() ? *people_ : pendingSaves_.back()->people;
}

bool PeopleFacet::afterPeopleRead(std::function<void()> then, SaveOutcome outcome, bool evenIfUnreadable) {
    const auto keys = workspace_.sessionOwnerKeys();
    // Behind a read in flight even once loaded otherwise: changes keep the order they were asked in.
    if (keys.empty() || (loadedOwner_ == keys.front() && !readingOwner_)) return false;
    afterRead_.push_back({std::move(then), std::move(outcome), evenIfUnreadable});
    if (readingOwner_ != keys.front()) QCoro::connect(readPeople(keys.front()), this, [] {});
    return true;
}

// The protected store decrypts on the people writer, behind the writes queued before.
QCoro::Task<> PeopleFacet::readPeople(std::string owner) {
    QPointer<PeopleFacet> self(this);
    readingOwner_ = owner;
    const auto generation = ++readGeneration_;
    auto work = runOnWorker([store = services_.relationshipPeopleStore, owner] { return store->load(owner); },
                            &peopleWriter_);
    std::optional<std::vector<RelationshipPerson>> loaded;
    QString failure;
    try {
        loaded = co_await work;
    } catch (const std::exception& error) {
        failure = toQString(std::string(error.what()));
    }
    if (!self || generation != readGeneration_) co_return;  // dropped or read again meanwhile
    readingOwner_.reset();
    auto waiting = std::exchange(afterRead_, {});
    const auto keys = workspace_.sessionOwnerKeys();
    const auto drop = [&waiting](const QString& why, bool evenTheUnreadable) {
        std::erase_if(waiting, [&](const AfterRead& change) {
            if (change.evenIfUnreadable && !evenTheUnreadable) return false;
            if (change.outcome) change.outcome(why);
            return true;
        });
    };
    // Changes asked of an owner who is no longer the session's are not made to another's list.
    if (keys.empty() || keys.front() != owner) {
        drop(notStoredSentence(), true);
        co_return;
    }
    if (!loaded) {
        dropPeople();
        model_.setErrorMessage(failure);
        drop(failure, false);
    } else if (loadedOwner_ != owner) {
        applyLoadedPeople(owner, std::move(*loaded));
    }
    for (const auto& change : waiting) {
        if (!self) co_return;
        change.then();
    }
}

bool PeopleFacet::storeAndPublish(const MakeSave& make, SaveOutcome outcome) {
    std::shared_ptr<PendingSave> save;
    try {
        save = make(latestPeople());
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return false;
    }
    if (!save) return false;
    save->remake = make;
    save->outcome = std::move(outcome);
    // Saves show the people at once and the vault when written; a removal or a clearing
    // shows both when written, the vault first.
    const bool shownAtOnce = save->kind == PendingSave::Kind::store;
    pendingSaves_.push_back(std::move(save));
    if (shownAtOnce) publishPeople(peopleOf(pendingSaves_.back()));
    model_.setErrorMessage(QString());
    if (!writingSaves_) {
        writingSaves_ = true;
        // Started on the next pass, not within this call: a write that ends at once would otherwise
        // be applied (or rolled back) before the changes asked right after it are queued behind it.
        QMetaObject::invokeMethod(
            this, [this] { QCoro::connect(writePendingSaves(), this, [] {}); }, Qt::QueuedConnection);
    }
    return true;
}

void PeopleFacet::remakeQueuedSaves(const QString& cause) {
    auto queued = std::exchange(pendingSaves_, {});
    for (const auto& save : queued) {
        const auto& base = pendingSaves_.empty() ? *storedPeople_ : pendingSaves_.back()->people;
        std::shared_ptr<PendingSave> remade;
        std::optional<QString> refusal;
        try {
            remade = save->remake(base);
        } catch (const std::exception& error) {
            refusal = toQString(std::string(error.what()));
        }
        if (!remade) {
            // It built on the change that failed (a keepsake of a person never stored).
            if (save->outcome) save->outcome(refusal.value_or(cause));
            continue;
        }
        remade->remake = save->remake;
        remade->outcome = save->outcome;
        pendingSaves_.push_back(std::move(remade));
    }
}

PeopleFacet::PeopleSnapshot PeopleFacet::shownWhileQueued() const {
    for (auto it = pendingSaves_.rbegin(); it != pendingSaves_.rend(); ++it) {
        if ((*it)->kind == PendingSave::Kind::store || (*it)->kind == PendingSave::Kind::note) return peopleOf(*it);
    }
    return storedPeople_;
}

void PeopleFacet::dropQueuedSaves() {
    for (const auto& save : std::exchange(pendingSaves_, {})) {
        if (save != beingWritten_ && save->outcome) save->outcome(notStoredSentence());
    }
}

// Runs on the people writer, under the vault files' lock. The vault a change builds on is the
// owner's as the writes before it left it (an unreadable stored vault is never replaced, except by
// clearing).
std::optional<vault::LocalDataVault> PeopleFacet::writeSave(const PendingSave& save, const SaveStores& stores,
                                                            const VaultFileWrites::CurrentVault& current,
                                                            const std::vector<RelationshipPerson>& stored) {
    const RelationshipPeopleOperations ops{*stores.people, *stores.vault};
    const auto baseVault = [&]() -> std::optional<vault::LocalDataVault> {
        try {
            const auto base = current();
            return base ? std::optional<vault::LocalDataVault>(*base) : std::nullopt;
        } catch (const std::exception&) {
            if (save.kind == PendingSave::Kind::clearing) return std::nullopt;
            throw relationships::UnreadableVaultError();
        }
    };
    if (save.kind == PendingSave::Kind::clearing) {
        const auto previous = baseVault();
        auto cleared = RelationshipPeopleOperations::clearingReplay(previous, save.owner, records::currentDate());
        // The vault is written first; a failed deletion puts both files back as they were.
        ops.clear(save.owner, stored, previous, cleared);
        return cleared;
    }
    if (save.kind == PendingSave::Kind::note) {
        auto noted = save.vault(baseVault());
        ops.storeVault(*noted, true);
        return noted;
    }
    RelationshipPeopleChange change{save.people, std::nullopt};
    if (save.vault) change.vault = save.vault(baseVault());
    ops.store(save.owner, stored, change, true);
    return std::move(change.vault);
}

QCoro::Task<> PeopleFacet::writePendingSaves() {
    QPointer<PeopleFacet> self(this);
    writingSaves_ = true;
    bool refreshDue = false;
    bool vaultChanged = false;
    while (!pendingSaves_.empty()) {
        const auto generation = saveGeneration_;
        auto save = pendingSaves_.front();
        beingWritten_ = save;
        auto stored = storedPeople_;
        std::optional<WrittenVault> written;
        std::optional<QString> failure;
        const SaveStores stores{services_.relationshipPeopleStore, services_.localDataVaultStore};
        const auto files = workspace_.vaultFileWrites();
        // Written before a clear deletes the files, or not at all; the user's change outlives a lock.
        const auto ticket = files->ticket(/*outlivesLock=*/true);
        const quint64 clears = ticket.clears;
        // Named, then moved in: a lambda made inside the awaited expression is destroyed twice.
        auto write = [save, stores, stored, files, ticket] {
            return files->writeVault(*stores.vault, save->owner, ticket,
                                     [&](const VaultFileWrites::CurrentVault& current) {
                                         return writeSave(*save, stores, current, *stored);
                                     });
        };
        try {
            written = co_await runOnWorker(std::move(write), &peopleWriter_);
        } catch (const std::exception& error) {
            failure = isDiskFull(error) ? toQString(failureSentence(error))
                                        : save->failureSentence.value_or(toQString(std::string(error.what())));
        }
        if (!self) co_return;
        beingWritten_.reset();
        if (generation != saveGeneration_) {
            // Dropped meanwhile (a lock, another owner): it still hears how its own write went.
            if (save->outcome) save->outcome(written ? std::nullopt : std::optional(failure.value_or(notStoredSentence())));
            continue;
        }
        if (clears != files->clears) {
            // A clear that failed half-way: nothing of this save was written, nor of those after it.
            if (save->outcome) save->outcome(notStoredSentence());
            dropQueuedSaves();
            publishPeople(storedPeople_);
            break;
        }
        pendingSaves_.pop_front();
        if (failure) {
            // The files still hold the list before it: what was asked after it is made on that list.
            model_.setErrorMessage(*failure);
            if (save->outcome) save->outcome(failure);
            remakeQueuedSaves(*failure);
            publishPeople(shownWhileQueued());
        } else {
            storedPeople_ = peopleOf(save);
            const bool wroteVault = written && written->vault;
            vaultChanged = vaultChanged || wroteVault;
            refreshDue = refreshDue || save->refreshesWorldModel;
            if (wroteVault) workspace_.publishWrittenVault(*written);
            const bool shownAtOnce = save->kind == PendingSave::Kind::store || save->kind == PendingSave::Kind::note;
            // A save asked for meanwhile was shown at once and builds on this one: it stays shown.
            if (!shownAtOnce) publishPeople(peopleOf(pendingSaves_.empty() ? save : pendingSaves_.back()));
            refreshStorageReport();
            if (save->outcome) save->outcome(std::nullopt);
        }
        // One refresh after a burst of saves, from what they published.
        // Not awaited: changes asked while it runs are written at once, and share the next one.
        if (pendingSaves_.empty() && refreshDue) {
            QCoro::connect(refreshWorldModelAfterSaves(save->owner, vaultChanged), this, [] {});
            refreshDue = vaultChanged = false;
        }
    }
    writingSaves_ = false;
}

// The files and the published state agree here; a failed refresh is only reported.
QCoro::Task<> PeopleFacet::refreshWorldModelAfterSaves(std::string owner, bool vaultChanged) {
    QPointer<PeopleFacet> self(this);
    struct Running {
        QPointer<PeopleFacet> facet;
        ~Running() {
            if (facet) --facet->worldModelRefreshes_;
        }
    } running{self};
    ++worldModelRefreshes_;
    const auto generation = saveGeneration_;
    const auto stillCurrent = [self, generation] { return self && generation == self->saveGeneration_; };
    // Made before it is awaited: a temporary inside the awaited expression is destroyed twice.
    auto refresh = workspace_.refreshWorldModelFromPublished(std::move(owner), stillCurrent);
    try {
        if (!co_await refresh) co_return;
    } catch (const std::exception& error) {
        if (stillCurrent()) model_.setErrorMessage(toQString(std::string(error.what())));
        co_return;
    }
    // A vault source added or replaced: new evidence the local model may consolidate.
    if (vaultChanged) workspace_.worldModelConsolidation().schedule(WorldModelConsolidation::Trigger::vaultRefresh);
}

QCoro::Task<> PeopleFacet::settlePeopleSaves() {
    QPointer<PeopleFacet> self(this);
    // Polled, as the session saves are: a write can end inside the event loop pass that asks.
    while (self && (self->isSaving() || self->isPublishing())) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
}

std::vector<worldmodel::PersonalWorldModelAdapter::Person> PeopleFacet::worldModelPeople() const {
    std::vector<worldmodel::PersonalWorldModelAdapter::Person> out;
    for (const auto& p : *people_) out.push_back({p.id, p.name, p.aliases, p.createdAt, p.updatedAt});
    return out;
}

// --- saved people ------------------------------------------------------------------------------

void PeopleFacet::tellRefusal(const SaveOutcome& outcome) const {
    if (outcome) outcome(model_.errorMessage());
}

bool PeopleFacet::saveRelationshipPerson(const std::string& personName, const std::vector<std::string>& aliases,
                                         std::int64_t messagesConversationID,
                                         const std::vector<std::string>& photoAssetIdentifiers,
                                         std::optional<RelationshipRole> relationshipRole, SaveOutcome outcome) {
    if (afterPeopleRead(
            [=, this] {
                if (!saveRelationshipPerson(personName, aliases, messagesConversationID, photoAssetIdentifiers,
                                            relationshipRole, outcome)) {
                    tellRefusal(outcome);
                }
            },
            outcome)) {
        return true;
    }
    std::optional<std::string> owner;
    try {
        owner = writableOwner();
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return false;
    }
    const auto now = records::currentDate();
    return storeAndPublish(
        [owner = owner.value_or(""), personName, aliases, messagesConversationID, photoAssetIdentifiers, relationshipRole,
         now](const std::vector<RelationshipPerson>& base) {
            // Refuses without an owner, before anything is queued.
            auto change = RelationshipPeopleOperations::savingPerson(base, owner, personName, aliases,
                                                                     messagesConversationID, photoAssetIdentifiers,
                                                                     relationshipRole, now);
            return std::make_shared<PendingSave>(PendingSave{.owner = owner, .people = std::move(change.people)});
        },
        std::move(outcome));
}

std::optional<RelationshipPerson> PeopleFacet::relationshipPerson(std::int64_t messagesConversationID) const {
    for (const auto& person : *people_) {
        if (person.messagesConversationID == messagesConversationID) return person;
    }
    return std::nullopt;
}

const vault::LocalDataVaultSourceBackup* PeopleFacet::relationshipReplaySource() const {
    return RelationshipPeopleOperations::relationshipReplaySource(workspace_.privateState().localDataVault.get());
}

bool PeopleFacet::updateRelationshipPersonRole(const std::string& personID, RelationshipRole role, SaveOutcome outcome) {
    if (afterPeopleRead(
            [=, this] {
                if (!updateRelationshipPersonRole(personID, role, outcome)) tellRefusal(outcome);
            },
            outcome)) {
        return true;
    }
    const auto& people = latestPeople();
    const auto it = std::find_if(people.begin(), people.end(), [&](const auto& p) { return p.id == personID; });
    if (it == people.end()) {
        model_.setErrorMessage(QStringLiteral("Tolva could not find that saved person."));
        return false;
    }
    const RelationshipPerson person = *it;
    return saveRelationshipPerson(person.name, person.aliases, person.messagesConversationID,
                                  person.photoAssetIdentifiers, role, std::move(outcome));
}

bool PeopleFacet::updatePersonKeepsakes(const std::string& personID,
                                        const std::function<void(RelationshipPerson&)>& change, SaveOutcome outcome) {
    if (afterPeopleRead(
            [=, this] {
                if (!updatePersonKeepsakes(personID, change, outcome)) tellRefusal(outcome);
            },
            outcome)) {
        return true;
    }
    std::optional<std::string> owner;
    try {
        owner = writableOwner();
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return false;
    }
    if (!owner) return false;
    const auto now = records::currentDate();
    return storeAndPublish(
        [owner = *owner, personID, change, now](const std::vector<RelationshipPerson>& base) -> std::shared_ptr<PendingSave> {
            auto changed = RelationshipPeopleOperations::changingPerson(base, personID, change, now);
            if (!changed) return nullptr;
            return std::make_shared<PendingSave>(PendingSave{
                .owner = owner,
                .people = std::move(changed->people),
                .failureSentence = notStoredSentence(),
                .refreshesWorldModel = false});
        },
        std::move(outcome));
}

QCoro::Task<std::vector<records::ThreadParticipantPreview>> PeopleFacet::velmoraPeopleForLinking() {
    const auto& personalization = workspace_.privateState().personalization;
    if (model_.phase() != AppModel::Phase::signedIn || !personalization) {
        throw account::APIClientError::authenticationRequired();
    }
    const std::string self = personalization->user.id;
    auto client = services_.apiClient;
    auto work = runOnWorker([client] { return client->getThreads(records::ThreadType::multi, 50); });
    const auto threads = co_await work;
    std::vector<records::ThreadParticipantPreview> out;
    std::set<std::string> seen;
    for (const auto& thread : threads) {
        for (const auto& participant : thread.participants) {
            if (!participant.userId || *participant.userId == self || !seen.insert(*participant.userId).second) continue;
            out.push_back(participant);
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.name.value_or("") < b.name.value_or(""); });
    co_return out;
}

void PeopleFacet::removeRelationshipPerson(const std::string& personID) {
    if (afterPeopleRead([=, this] { removeRelationshipPerson(personID); })) return;
    std::optional<std::string> owner;
    try {
        owner = writableOwner();
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return;
    }
    if (!owner) return;
    const auto now = records::currentDate();
    storeAndPublish(
        [owner = *owner, personID, now](const std::vector<RelationshipPerson>& base) -> std::shared_ptr<PendingSave> {
            auto change = RelationshipPeopleOperations::removingPerson(base, std::nullopt, owner, personID, now);
            if (!change) return nullptr;
            auto before = std::make_shared<const std::vector<RelationshipPerson>>(base);
            return std::make_shared<PendingSave>(PendingSave{
                .kind = PendingSave::Kind::removal,
                .owner = owner,
                .people = std::move(change->people),
                .vault = [before, owner, personID, now](const std::optional<vault::LocalDataVault>& vault) {
                    return std::move(RelationshipPeopleOperations::removingPerson(*before, vault, owner, personID, now)->vault);
                }});
        },
        // The person's pending photo reading goes with the person.
        [this, personID](const std::optional<QString>& failure) {
            if (failure || !drafts_.contains(personID)) return;
            auto drafts = drafts_;
            drafts.erase(personID);
            setDrafts(std::move(drafts));
        });
}

void PeopleFacet::clearRelationshipReplay() {
    const auto keys = workspace_.sessionOwnerKeys();
    if (keys.empty()) return;
    const std::string owner = keys.front();
    // Clearing is also the way out of files that cannot be read: an unreadable people file
    // is deleted, an unreadable vault is left as it is.
    if (afterPeopleRead([this, owner] { clearPeopleOf(owner); }, {}, true)) return;
    clearPeopleOf(owner);
}

void PeopleFacet::clearPeopleOf(const std::string& owner) {
    storeAndPublish(
        [owner](const std::vector<RelationshipPerson>&) {
            return std::make_shared<PendingSave>(PendingSave{.kind = PendingSave::Kind::clearing, .owner = owner});
        },
        // The photo readings go once the people have; a failed clearing keeps them.
        [this](const std::optional<QString>& failure) {
            if (failure) return;
            setDrafts({});
            model_.setActiveRelationshipVisionPersonID(QString());
            model_.setRelationshipVisionMessage(QString());
        });
}

void PeopleFacet::refreshStorageReport() {
    if (workspace_.hooks().refreshLocalStorageReport) workspace_.hooks().refreshLocalStorageReport();
}

// --- approved replay insights and people maps -------------------------------------------------

bool PeopleFacet::saveRelationshipReplay(const relationships::RelationshipReplayDraft& draft,
                                         const std::set<std::string>& selectedInsightIDs, const std::string& personName,
                                         const std::vector<std::string>& aliases,
                                         const std::optional<std::vector<std::string>>& photoAssetIdentifiers,
                                         std::optional<RelationshipRole> relationshipRole, SaveOutcome outcome) {
    if (afterPeopleRead(
            [=, this] {
                if (!saveRelationshipReplay(draft, selectedInsightIDs, personName, aliases, photoAssetIdentifiers,
                                            relationshipRole, outcome)) {
                    tellRefusal(outcome);
                }
            },
            outcome)) {
        return true;
    }
    std::optional<std::string> owner;
    try {
        owner = writableOwner();
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return false;
    }
    const auto now = records::currentDate();
    return storeAndPublish(
        [owner = owner.value_or(""), draft, selectedInsightIDs, personName, aliases, photoAssetIdentifiers,
         relationshipRole, now](const std::vector<RelationshipPerson>& base) {
            // The people part needs no vault; the vault part is built on the writer, from the
            // list with this person in it, so both name the same person.
            auto change = RelationshipPeopleOperations::savingReplay(base, std::nullopt, owner, draft, selectedInsightIDs,
                                                                     personName, aliases, photoAssetIdentifiers,
                                                                     relationshipRole, now);
            auto after = std::make_shared<const std::vector<RelationshipPerson>>(change.people);
            return std::make_shared<PendingSave>(PendingSave{
                .owner = owner,
                .people = std::move(change.people),
                .vault = [after, owner, draft, selectedInsightIDs, personName, aliases, photoAssetIdentifiers,
                          relationshipRole, now](const auto& vault) {
                    return RelationshipPeopleOperations::savingReplay(*after, vault, owner, draft, selectedInsightIDs,
                                                                      personName, aliases, photoAssetIdentifiers,
                                                                      relationshipRole, now)
                        .vault;
                }});
        },
        std::move(outcome));
}

std::optional<int> PeopleFacet::saveRelationshipPeopleMap(
    const std::vector<relationships::RelationshipPeopleMapCandidate>& candidates, SaveOutcome outcome) {
    const auto included = static_cast<int>(
        std::count_if(candidates.begin(), candidates.end(), [](const auto& c) { return c.isIncluded; }));
    if (afterPeopleRead(
            [=, this] {
                if (!saveRelationshipPeopleMap(candidates, outcome)) tellRefusal(outcome);
            },
            outcome)) {
        return included;
    }
    std::optional<std::string> owner;
    try {
        owner = writableOwner();
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return std::nullopt;
    }
    const auto now = records::currentDate();
    const bool taken = storeAndPublish(
        [owner = owner.value_or(""), candidates, now](const std::vector<RelationshipPerson>& base) {
            auto change = RelationshipPeopleOperations::savingPeopleMap(base, std::nullopt, owner, candidates, now);
            auto after = std::make_shared<const std::vector<RelationshipPerson>>(change.people);
            return std::make_shared<PendingSave>(PendingSave{
                .owner = owner,
                .people = std::move(change.people),
                .vault = [after, owner, candidates, now](const auto& vault) {
                    return RelationshipPeopleOperations::savingPeopleMap(*after, vault, owner, candidates, now).vault;
                }});
        },
        std::move(outcome));
    return taken ? std::optional(included) : std::nullopt;
}

// --- conversations about people -----------------------------------------------------------------

QCoro::Task<bool> PeopleFacet::preparePeopleConversation(QString name, QString prompt) {
    if (model_.phase() != AppModel::Phase::signedIn || !workspace_.privateState().personalization ||
        !workspace_.privateWorkspaceLoadAllowed()) {
        model_.setErrorMessage(QStringLiteral("Unlock your private workspace before opening this conversation."));
        co_return false;
    }
    if (model_.isSendingMessage()) {
        model_.setErrorMessage(
            QStringLiteral("Let Tolva finish the current reply before opening another conversation."));
        co_return false;
    }
    if (!model_.draft().trimmed().isEmpty()) {
        model_.setErrorMessage(QStringLiteral(
            "You have an unsent draft in Tolva. Finish or clear it first; your words won't be replaced."));
        co_return false;
    }
    if (prompt.trimmed().isEmpty()) co_return false;
    chat_.forgetLocalPlaygroundStarter();
    model_.setPeopleConversationName(name);
    model_.setDraft(prompt);
    model_.setSelectedTab(AppModel::SignedInTab::chat);
    co_await chat_.startPrivateTolvaThread();
    co_return true;
}

bool PeopleFacet::hasRelationshipReplay() const {
    return relationships::hasRelationshipReplay(*people_, workspace_.privateState().localDataVault.get());
}

QString PeopleFacet::relationshipReplaySummary() const {
    return toQString(relationships::relationshipReplaySummary(*people_, workspace_.privateState().localDataVault.get()));
}

const std::vector<relationships::RelationshipMentionCandidate>& PeopleFacet::relationshipMentionCandidates() const {
    requestMentions();
    return mentions_;
}

void PeopleFacet::requestMentions() const {
    if (mentionsRunning_) return;  // the running one asks again when it ends
    const auto& priv = workspace_.privateState();
    const auto same = [](const std::weak_ptr<const void>& held, const std::shared_ptr<const void>& current) {
        return !held.owner_before(current) && !current.owner_before(held);
    };
    auto sessions = priv.localSessions.shared();
    auto messages = priv.messages.shared();
    if (mentionInputs_ && same(mentionInputs_->sessions, sessions) && same(mentionInputs_->messages, messages) &&
        mentionInputs_->peopleRevision == peopleRevision_) {
        return;
    }
    mentionInputs_ = MentionInputs{sessions, messages, peopleRevision_};
    mentionsRunning_ = true;
    auto run = [](QPointer<PeopleFacet> self, quint64 privateGeneration, auto sessions, auto messages,
                  PeopleSnapshot people) -> QCoro::Task<> {
        auto work = runOnWorker([sessions, messages, people] {
            return relationships::relationshipMentionCandidates(*sessions, *messages, *people, records::currentDate());
        });
        std::optional<std::vector<relationships::RelationshipMentionCandidate>> candidates;
        try {
            candidates = co_await work;
        } catch (const std::exception&) {
            // The ones before stay shown; the next change of the inputs tries again.
        }
        if (!self) co_return;
        self->mentionsRunning_ = false;
        // Inputs dropped meanwhile (a lock) are not shown again.
        const bool changed =
            candidates && privateGeneration == self->privateGeneration_ && *candidates != self->mentions_;
        if (changed) self->mentions_ = std::move(*candidates);
        self->requestMentions();
        if (changed) {
            Q_EMIT self->peopleStateChanged();
            self->checkProjectionRevision();
        }
    };
    // Worked out when read: the cache behind this reading is filled when the worker is done, and
    // never within the reading itself (a binding reading it would see it change as it reads).
    auto* self = const_cast<PeopleFacet*>(this);
    QMetaObject::invokeMethod(
        self,
        [self, run, generation = privateGeneration_, sessions = std::move(sessions), messages = std::move(messages),
         people = people_] { QCoro::connect(run(self, generation, sessions, messages, people), self, [] {}); },
        Qt::QueuedConnection);
}

}  // namespace velmora::app

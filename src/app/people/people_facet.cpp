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
#include "app/json_variant.h"
#include "app/worker.h"
#include "app/people/relationship_people_context.h"
#include "app/workspace/workspace_facet.h"
#include "app/workspace/world_model_consolidation.h"
#include "platform/linux_wording.h"

namespace velmora::app {

using relationships::RelationshipPeopleChange;
using relationships::RelationshipPeopleOperations;
using relationships::RelationshipPeopleRefusal;
using relationships::RelationshipPerson;
using relationships::RelationshipRole;

PeopleFacet::PeopleFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace, ChatFacet& chat)
    : QObject(&model), model_(model), services_(services), workspace_(workspace), chat_(chat) {
    photoReferences = std::make_shared<relationships::RelationshipPhotoReferenceService>(
        relationships::RelationshipPhotoReferenceService::defaultPicturesFolder());
    auto& hooks = workspace_.hooks();
    hooks.applyRelationshipPeople = [this](const std::string& owner, std::vector<RelationshipPerson> people) {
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
    connect(&workspace_, &WorkspaceFacet::readingVaultChanged, this, &PeopleFacet::projectionChanged);
    watchProjectionRevision();
    watchDossier();
    publishPeople({});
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
    publishPeople(std::move(people));
}

void PeopleFacet::dropPeople() {
    loadedOwner_.reset();
    ++privateGeneration_;
    setDrafts({});
    publishPeople({});
}

void PeopleFacet::publishPeople(std::vector<RelationshipPerson> people) {
    people_ = std::move(people);
    QVariantList list;
    for (const auto& person : people_) list.append(toVariant(person.toJSON()));
    model_.setRelationshipPeople(list);
    // A turn in flight keeps the list it started with.
    chat_.setPeopleContextSource(std::make_shared<const people::RelationshipPeopleContext>(people_));
    const auto& personalization = workspace_.privateState().personalization;
    portraits_->update(personalization ? std::optional(personalization->user.id) : std::nullopt, people_);
}

std::optional<std::string> PeopleFacet::writableOwner() {
    const auto keys = workspace_.sessionOwnerKeys();
    if (keys.empty()) return std::nullopt;
    // A list never read (the guest workspace loads none) is read before it is written over.
    if (loadedOwner_ != keys.front()) loadPeople(keys.front());
    return keys.front();
}

std::optional<vault::LocalDataVault> PeopleFacet::baseVault(const std::string& owner) const {
    const auto& published = workspace_.privateState().localDataVault;
    if (published && published->ownerKey == owner) return std::optional<vault::LocalDataVault>(published);  // the people write needs its own copy
    try {
        return services_.localDataVaultStore->load(owner);
    } catch (const std::exception&) {
        throw relationships::UnreadableVaultError();
    }
}

bool PeopleFacet::storeAndPublish(const std::string& owner, const RelationshipPeopleChange& change,
                                  const std::function<void()>& afterPublish, bool vaultFirst) {
    try {
        operations().store(owner, people_, change, true);
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return false;
    }
    // Saves publish the people, then the vault; a removal the vault first.
    if (vaultFirst && change.vault) workspace_.publishVault(*change.vault);
    publishPeople(change.people);
    if (!vaultFirst && change.vault) workspace_.publishVault(*change.vault);
    if (afterPublish) afterPublish();
    // The files and the published state agree here; a failed refresh is only reported.
    try {
        refreshPersonalWorldModel(owner);
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        refreshStorageReport();
        return false;
    }
    refreshStorageReport();
    // A vault source added or replaced: new evidence the local model may consolidate.
    if (change.vault) workspace_.worldModelConsolidation().schedule(WorldModelConsolidation::Trigger::vaultRefresh);
    model_.setErrorMessage(QString());
    return true;
}

void PeopleFacet::refreshPersonalWorldModel(const std::string& owner) {
    const auto& priv = workspace_.privateState();
    const auto people = worldModelPeople();
    const auto now = records::currentDate();
    auto refreshed = worldmodel::refreshPersonalWorldModel(
        *services_.personalWorldModelStore, owner,
        [&](const worldmodel::PersonalWorldModel& base) {
            return worldmodel::PersonalWorldModelAdapter::merging(
                base, priv.localDataVault ? &*priv.localDataVault : nullptr, people, priv.localSessions, now);
        },
        now);
    workspace_.publishWorldModel(std::move(refreshed));
}

std::vector<worldmodel::PersonalWorldModelAdapter::Person> PeopleFacet::worldModelPeople() const {
    std::vector<worldmodel::PersonalWorldModelAdapter::Person> out;
    for (const auto& p : people_) out.push_back({p.id, p.name, p.aliases, p.createdAt, p.updatedAt});
    return out;
}

// --- saved people ------------------------------------------------------------------------------

bool PeopleFacet::saveRelationshipPerson(const std::string& personName, const std::vector<std::string>& aliases,
                                         std::int64_t messagesConversationID,
                                         const std::vector<std::string>& photoAssetIdentifiers,
                                         std::optional<RelationshipRole> relationshipRole) {
    try {
        const auto owner = writableOwner();
        const auto change = RelationshipPeopleOperations::savingPerson(
            people_, owner.value_or(""), personName, aliases, messagesConversationID, photoAssetIdentifiers,
            relationshipRole, records::currentDate());
        return storeAndPublish(*owner, change);
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return false;
    }
}

std::optional<RelationshipPerson> PeopleFacet::relationshipPerson(std::int64_t messagesConversationID) const {
    for (const auto& person : people_) {
        if (person.messagesConversationID == messagesConversationID) return person;
    }
    return std::nullopt;
}

const vault::LocalDataVaultSourceBackup* PeopleFacet::relationshipReplaySource() const {
    return RelationshipPeopleOperations::relationshipReplaySource(workspace_.privateState().localDataVault.get());
}

bool PeopleFacet::updateRelationshipPersonRole(const std::string& personID, RelationshipRole role) {
    const auto it = std::find_if(people_.begin(), people_.end(), [&](const auto& p) { return p.id == personID; });
    if (it == people_.end()) {
        model_.setErrorMessage(QStringLiteral("Tolva could not find that saved person."));
        return false;
    }
    const RelationshipPerson person = *it;
    return saveRelationshipPerson(person.name, person.aliases, person.messagesConversationID,
                                  person.photoAssetIdentifiers, role);
}

bool PeopleFacet::updatePersonKeepsakes(const std::string& personID,
                                        const std::function<void(RelationshipPerson&)>& change) {
    std::optional<std::string> owner;
    std::optional<RelationshipPeopleChange> changed;
    try {
        owner = writableOwner();
        if (!owner) return false;
        changed = RelationshipPeopleOperations::changingPerson(people_, personID, change, records::currentDate());
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return false;
    }
    if (!changed) return false;
    try {
        services_.relationshipPeopleStore->save(changed->people, *owner);
    } catch (const std::exception&) {
        model_.setErrorMessage(toQString(platform::linuxWording("Could not save that change on this Mac. Please try again.")));
        return false;
    }
    publishPeople(std::move(changed->people));
    refreshStorageReport();
    model_.setErrorMessage(QString());
    return true;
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
    std::optional<RelationshipPeopleChange> change;
    std::optional<std::string> owner;
    try {
        owner = writableOwner();
        if (!owner) return;
        if (std::none_of(people_.begin(), people_.end(), [&](const auto& p) { return p.id == personID; })) return;
        change = RelationshipPeopleOperations::removingPerson(people_, baseVault(*owner), *owner, personID,
                                                             records::currentDate());
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return;
    }
    if (!change) return;
    storeAndPublish(
        *owner, *change,
        [&] {
            auto drafts = drafts_;
            drafts.erase(personID);
            setDrafts(std::move(drafts));
        },
        /*vaultFirst=*/true);
}

void PeopleFacet::clearRelationshipReplay() {
    const auto keys = workspace_.sessionOwnerKeys();
    if (keys.empty()) return;
    const std::optional<std::string> owner = keys.front();
    // Clearing is also the way out of files that cannot be read: an unreadable people file
    // is deleted, an unreadable vault is left as it is.
    std::optional<vault::LocalDataVault> previousVault;
    try {
        if (loadedOwner_ != owner) loadPeople(*owner);
    } catch (const std::exception&) {
    }
    try {
        previousVault = baseVault(*owner);
    } catch (const std::exception&) {
    }
    const auto cleared = RelationshipPeopleOperations::clearingReplay(previousVault, *owner, records::currentDate());
    try {
        // The vault is written first; a failed deletion puts both files back as they were.
        operations().clear(*owner, people_, previousVault, cleared);
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return;
    }
    if (cleared) workspace_.publishVault(*cleared);
    publishPeople({});
    setDrafts({});
    model_.setActiveRelationshipVisionPersonID(QString());
    model_.setRelationshipVisionMessage(QString());
    refreshStorageReport();
    try {
        refreshPersonalWorldModel(*owner);
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return;
    }
    model_.setErrorMessage(QString());
}

void PeopleFacet::refreshStorageReport() {
    if (workspace_.hooks().refreshLocalStorageReport) workspace_.hooks().refreshLocalStorageReport();
}

// --- approved replay insights and people maps -------------------------------------------------

bool PeopleFacet::saveRelationshipReplay(const relationships::RelationshipReplayDraft& draft,
                                         const std::set<std::string>& selectedInsightIDs, const std::string& personName,
                                         const std::vector<std::string>& aliases,
                                         const std::optional<std::vector<std::string>>& photoAssetIdentifiers,
                                         std::optional<RelationshipRole> relationshipRole) {
    try {
        const auto owner = writableOwner();
        const auto vault = owner ? baseVault(*owner) : std::nullopt;
        const auto change = RelationshipPeopleOperations::savingReplay(
            people_, vault, owner.value_or(""), draft, selectedInsightIDs, personName, aliases, photoAssetIdentifiers,
            relationshipRole, records::currentDate());
        return storeAndPublish(*owner, change);
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return false;
    }
}

std::optional<int> PeopleFacet::saveRelationshipPeopleMap(
    const std::vector<relationships::RelationshipPeopleMapCandidate>& candidates) {
    try {
        const auto owner = writableOwner();
        const auto vault = owner ? baseVault(*owner) : std::nullopt;
        const auto change = RelationshipPeopleOperations::savingPeopleMap(people_, vault, owner.value_or(""),
                                                                          candidates, records::currentDate());
        if (!storeAndPublish(*owner, change)) return std::nullopt;
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return std::nullopt;
    }
    return static_cast<int>(std::count_if(candidates.begin(), candidates.end(), [](const auto& c) { return c.isIncluded; }));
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
    return relationships::hasRelationshipReplay(people_, workspace_.privateState().localDataVault.get());
}

QString PeopleFacet::relationshipReplaySummary() const {
    return toQString(relationships::relationshipReplaySummary(people_, workspace_.privateState().localDataVault.get()));
}

std::vector<relationships::RelationshipMentionCandidate> PeopleFacet::relationshipMentionCandidates() const {
    const auto& priv = workspace_.privateState();
    return relationships::relationshipMentionCandidates(priv.localSessions, priv.messages, people_,
                                                        records::currentDate());
}

}  // namespace velmora::app

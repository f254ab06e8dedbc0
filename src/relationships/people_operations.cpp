#include "relationships/people_operations.h"

#include <algorithm>
#include <map>

#include "relationships/vision_prompt_builder.h"
#include "vault/local_data_vault_builder.h"
#include "platform/linux_wording.h"

namespace velmora::relationships {

using vault::LocalDataVault;
using vault::LocalDataVaultDocument;
using vault::LocalDataVaultSourceBackup;
using K = vault::LocalDataVaultSourceKind;

UnreadableVaultError::UnreadableVaultError()
    : std::runtime_error(
          "Tolva could not open your private memory on this computer, so it left it untouched. Nothing new was saved.") {}

namespace {

const std::string kReplayID(vault::LocalDataVaultBuilder::kRelationshipReplaySourceID);

const RelationshipPerson* personFor(const std::vector<RelationshipPerson>& people, std::int64_t conversationID) {
    for (const auto& p : people) {
        if (p.messagesConversationID == conversationID) return &p;
    }
    return nullptr;
}

RelationshipPerson buildPerson(std::string_view trimmedName, const std::vector<std::string>& aliases,
                               std::int64_t conversationID, const RelationshipPerson* existing, RelationshipRole role,
                               const std::optional<std::vector<std::string>>& photos, Date now) {
    std::optional<Date> confirmedAt;
    if (role != RelationshipRole::unconfirmed) {
        confirmedAt = (existing && existing->relationshipRole == role)
                          ? existing->relationshipRoleConfirmedAt.value_or(now)
                          : now;
    }
    std::vector<std::string> photoIDs = photos ? *photos : (existing ? existing->photoAssetIdentifiers : std::vector<std::string>{});
    return RelationshipPerson::make(existing ? existing->id : newUUIDString(), trimmedName, aliases, conversationID,
                                    photoIDs, existing ? existing->velmoraUserID : std::nullopt,
                                    existing && existing->prefersVelmoraPhoto,
                                    existing ? existing->keepsakes : std::vector<RelationshipKeepsake>{}, role,
                                    confirmedAt, existing ? existing->createdAt : now, now);
}

std::vector<RelationshipPerson> withPerson(const RelationshipPerson& person, const std::vector<RelationshipPerson>& people) {
    std::vector<RelationshipPerson> out{person};
    for (const auto& p : people) {
        if (p.id != person.id) out.push_back(p);
    }
    RelationshipPeopleStore::sortIntoStoredOrder(out);
    return out;
}

std::string clashMessage(const RelationshipPerson& other) {
    return "That name or alias is already linked to " + other.name +
           ". Use a distinct name so Tolva does not merge two people.";
}

// Documents merged by id: a later one replaces an earlier one in its place.
class DocumentsByID {
public:
    void put(const LocalDataVaultDocument& d) {
        const auto [it, inserted] = index_.emplace(d.id, documents_.size());
        if (inserted) {
            documents_.push_back(d);
        } else {
            documents_[it->second] = d;
        }
    }
    void removeTagged(const std::string& tag) {
        std::vector<LocalDataVaultDocument> kept;
        for (auto& d : documents_) {
            if (std::find(d.tags.begin(), d.tags.end(), tag) == d.tags.end()) kept.push_back(std::move(d));
        }
        documents_ = std::move(kept);
        index_.clear();
        for (std::size_t i = 0; i < documents_.size(); ++i) index_[documents_[i].id] = i;
    }
    // Newest first (undated last), at most limit.
    std::vector<LocalDataVaultDocument> newest(std::size_t limit) const {
        auto out = documents_;
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return a.updatedAt.value_or(vault::Date::min()) > b.updatedAt.value_or(vault::Date::min());
        });
        if (out.size() > limit) out.resize(limit);
        return out;
    }

private:
    std::vector<LocalDataVaultDocument> documents_;
    std::map<std::string, std::size_t> index_;
};

std::string replaySummary(std::size_t people, std::size_t documents, std::string_view noun) {
    return std::to_string(people) + " saved " + (people == 1 ? "person" : "people") + " \u2022 " +
           std::to_string(documents) + " " + std::string(noun) + text::pluralS(static_cast<long long>(documents)) + ".";
}

LocalDataVault assembledVault(const std::optional<LocalDataVault>& current, LocalDataVaultSourceBackup source,
                              std::string_view ownerKey, Date now) {
    LocalDataVault out;
    out.ownerKey = std::string(ownerKey);
    out.syncedAt = now;
    if (current) {
        for (const auto& s : current->sources) {
            if (s.id != kReplayID) out.sources.push_back(s);
        }
    }
    out.sources.push_back(std::move(source));
    vault::sortSourcesNewestFirst(out.sources);
    return out;
}

vault::RelationshipReplayDraftInput draftInput(const RelationshipReplayDraft& draft) {
    vault::RelationshipReplayDraftInput in;
    in.id = draft.id;
    in.localConversationTitle = draft.localConversationTitle;
    in.dateRangeLabel = draft.dateRangeLabel();
    in.analyzedSentMessageCount = draft.analyzedSentMessageCount;
    for (const auto& i : draft.insights) {
        in.insights.push_back({i.id, std::string(records::rawValue(i.kind)), i.title, i.summary, i.confidence, i.evidenceCount});
    }
    return in;
}

std::optional<LocalDataVaultSourceBackup> candidateSource(const RelationshipReplayDraft& draft,
                                                          const std::set<std::string>& selected,
                                                          const RelationshipPerson& person, Date now) {
    return vault::LocalDataVaultBuilder::relationshipReplaySource(
        draftInput(draft), selected, vault::RelationshipPersonInput{person.id, person.name, person.aliases}, now);
}

LocalDataVaultSourceBackup replaySource(std::string title, std::string subtitle, Date syncedAt,
                                        std::vector<LocalDataVaultDocument> documents, std::string summary) {
    LocalDataVaultSourceBackup s;
    s.id = kReplayID;
    s.kind = K::relationshipReplay;
    s.title = std::move(title);
    s.subtitle = std::move(subtitle);
    s.lastSyncedAt = syncedAt;
    s.recordCount = s.documentCount = static_cast<int>(documents.size());
    s.summary = std::move(summary);
    s.documents = std::move(documents);
    return s;
}

}  // namespace

const RelationshipPerson* RelationshipPeopleOperations::nameClash(const RelationshipPerson& person,
                                                                  const std::vector<RelationshipPerson>& people) {
    std::set<std::string> own;
    for (const auto& term : person.terms()) own.insert(text::lowercased(term));
    for (const auto& other : people) {
        if (other.id == person.id) continue;
        for (const auto& term : other.terms()) {
            if (own.count(text::lowercased(term))) return &other;
        }
    }
    return nullptr;
}

const LocalDataVaultSourceBackup* RelationshipPeopleOperations::relationshipReplaySource(const LocalDataVault* vault) {
    return vault ? vault->firstSource(K::relationshipReplay) : nullptr;
}

RelationshipPeopleChange RelationshipPeopleOperations::savingPerson(
    const std::vector<RelationshipPerson>& people, std::string_view ownerKey, std::string_view name,
    const std::vector<std::string>& aliases, std::int64_t conversationID,
    const std::vector<std::string>& photoAssetIdentifiers, std::optional<RelationshipRole> role, Date now) {
    if (ownerKey.empty()) throw RelationshipPeopleRefusal("Sign in before saving a person to local Tolva.");
    const std::string trimmedName = text::trimmed(name);
    if (text::characterCount(trimmedName) < 2) {
        throw RelationshipPeopleRefusal("Add the name you use for this person before connecting them.");
    }
    const RelationshipPerson* existing = personFor(people, conversationID);
    const RelationshipRole chosen = role.value_or(existing ? existing->relationshipRole : RelationshipRole::unconfirmed);
    const auto person = buildPerson(trimmedName, aliases, conversationID, existing, chosen, photoAssetIdentifiers, now);
    if (const auto* other = nameClash(person, people)) throw RelationshipPeopleRefusal(clashMessage(*other));
    return {withPerson(person, people), std::nullopt};
}

std::optional<RelationshipPeopleChange> RelationshipPeopleOperations::changingPerson(
    const std::vector<RelationshipPerson>& people, std::string_view personID,
    const std::function<void(RelationshipPerson&)>& change, Date now) {
    auto copy = people;
    const auto it = std::find_if(copy.begin(), copy.end(), [&](const auto& p) { return p.id == personID; });
    if (it == copy.end()) return std::nullopt;
    change(*it);
    it->updatedAt = now;
    if (it->keepsakes.size() > kMaximumKeepsakes) {
        throw RelationshipPeopleRefusal("This scrapbook holds 24 keepsakes. Remove one before saving another.");
    }
    if (it->velmoraUserID) {
        for (const auto& other : copy) {
            if (other.id != it->id && other.velmoraUserID == it->velmoraUserID) {
                throw RelationshipPeopleRefusal(
                    "That Velmora profile is already connected to another person. Unlink it there first.");
            }
        }
    }
    return RelationshipPeopleChange{std::move(copy), std::nullopt};
}

RelationshipPeopleChange RelationshipPeopleOperations::savingReplay(
    const std::vector<RelationshipPerson>& people, const std::optional<LocalDataVault>& vault, std::string_view ownerKey,
    const RelationshipReplayDraft& draft, const std::set<std::string>& selectedInsightIDs, std::string_view personName,
    const std::vector<std::string>& aliases, const std::optional<std::vector<std::string>>& photoAssetIdentifiers,
    std::optional<RelationshipRole> role, Date now) {
    if (ownerKey.empty()) throw RelationshipPeopleRefusal("Sign in before saving a person to local Tolva.");
    const std::string name = text::trimmed(personName);
    if (text::characterCount(name) < 2) {
        throw RelationshipPeopleRefusal("Add the name you use for this person before saving.");
    }
    const RelationshipPerson* existing = personFor(people, draft.conversationID);
    const RelationshipRole chosen = role.value_or(existing ? existing->relationshipRole : RelationshipRole::unconfirmed);
    const auto person = buildPerson(name, aliases, draft.conversationID, existing, chosen, photoAssetIdentifiers, now);
    if (const auto* other = nameClash(person, people)) throw RelationshipPeopleRefusal(clashMessage(*other));
    auto source = candidateSource(draft, selectedInsightIDs, person, now);
    if (!source) throw RelationshipPeopleRefusal("Choose at least one insight before saving it to Tolva.");

    RelationshipPeopleChange change;
    change.people = withPerson(person, people);
    DocumentsByID documents;
    if (const auto* current = relationshipReplaySource(vault)) {
        for (const auto& d : current->documents) documents.put(d);
    }
    for (const auto& d : source->documents) documents.put(d);
    auto kept = documents.newest(kMaximumReplayDocuments);
    const auto summary = replaySummary(change.people.size(), kept.size(), "approved relationship insight");
    change.vault = assembledVault(
        vault,
        replaySource(source->title,
                     "Names and aliases you explicitly linked to local Messages threads. Raw message text is not retained.",
                     source->lastSyncedAt, std::move(kept), summary),
        ownerKey, now);
    return change;
}

RelationshipPeopleChange RelationshipPeopleOperations::savingPeopleMap(
    const std::vector<RelationshipPerson>& people, const std::optional<LocalDataVault>& vault, std::string_view ownerKey,
    const std::vector<RelationshipPeopleMapCandidate>& candidates, Date now) {
    if (ownerKey.empty()) throw RelationshipPeopleRefusal("Sign in before saving your people map to local Tolva.");
    std::vector<const RelationshipPeopleMapCandidate*> included;
    for (const auto& c : candidates) {
        if (c.isIncluded) included.push_back(&c);
    }
    if (included.empty()) throw RelationshipPeopleRefusal("Choose at least one person for Tolva to remember.");

    auto working = people;
    DocumentsByID documents;
    if (const auto* current = relationshipReplaySource(vault)) {
        for (const auto& d : current->documents) documents.put(d);
    }
    for (const auto* c : included) {
        const std::string name = text::trimmed(c->name);
        if (text::characterCount(name) < 2) {
            throw RelationshipPeopleRefusal("Check the name for each selected person before saving the map.");
        }
        const RelationshipPerson* existing = personFor(working, c->draft.conversationID);
        const auto person = buildPerson(name, c->aliases, c->draft.conversationID, existing, c->selectedRelationshipRole,
                                        std::nullopt, now);
        if (const auto* other = nameClash(person, working)) {
            throw RelationshipPeopleRefusal(name + " overlaps with " + other->name +
                                            ". Review those two people separately so Tolva does not merge them.");
        }
        auto source = candidateSource(c->draft, c->selectedInsightIDs, person, now);
        if (!source) throw RelationshipPeopleRefusal("Keep at least one visible insight for " + name + ".");
        std::erase_if(working, [&](const auto& p) { return p.id == person.id; });
        working.push_back(person);
        documents.removeTagged("person-id-" + person.id);
        for (const auto& d : source->documents) documents.put(d);
    }
    RelationshipPeopleChange change;
    RelationshipPeopleStore::sortIntoStoredOrder(working);
    change.people = std::move(working);
    auto kept = documents.newest(kMaximumReplayDocuments);
    const auto summary = replaySummary(change.people.size(), kept.size(), "approved relationship insight");
    change.vault = assembledVault(
        vault,
        replaySource("Rorevo Dovezuzoreriv",
                     platform::linuxWording(
                         "Names and sent-message patterns you reviewed on this Mac. Raw Messages text is not retained."),
                     now,
                     std::move(kept), summary),
        ownerKey, now);
    return change;
}

std::optional<RelationshipPeopleChange> RelationshipPeopleOperations::removingPerson(
    const std::vector<RelationshipPerson>& people, const std::optional<LocalDataVault>& vault, std::string_view ownerKey,
    std::string_view personID, Date now) {
    if (ownerKey.empty()) return std::nullopt;
    if (std::none_of(people.begin(), people.end(), [&](const auto& p) { return p.id == personID; })) return std::nullopt;
    RelationshipPeopleChange change;
    for (const auto& p : people) {
        if (p.id != personID) change.people.push_back(p);
    }
    if (!vault) return change;
    const std::string tag = "person-id-" + std::string(personID);
    const auto* current = relationshipReplaySource(vault);
    std::vector<LocalDataVaultDocument> kept;
    if (current) {
        for (const auto& d : current->documents) {
            if (std::find(d.tags.begin(), d.tags.end(), tag) == d.tags.end()) kept.push_back(d);
        }
    }
    LocalDataVault rebuilt;
    rebuilt.ownerKey = std::string(ownerKey);
    rebuilt.syncedAt = now;
    for (const auto& s : vault->sources) {
        if (s.kind != K::relationshipReplay) rebuilt.sources.push_back(s);
    }
    if (current && !kept.empty()) {
        const auto summary = replaySummary(change.people.size(), kept.size(), "approved relationship insight");
        auto source = replaySource(current->title, current->subtitle, now, std::move(kept), summary);
        source.id = current->id;
        rebuilt.sources.push_back(std::move(source));
    }
    vault::sortSourcesNewestFirst(rebuilt.sources);
    change.vault = std::move(rebuilt);
    return change;
}

std::optional<LocalDataVault> RelationshipPeopleOperations::clearingReplay(const std::optional<LocalDataVault>& vault,
                                                                           std::string_view ownerKey, Date now) {
    if (!vault) return std::nullopt;
    LocalDataVault out;
    out.ownerKey = std::string(ownerKey);
    out.syncedAt = now;
    for (const auto& s : vault->sources) {
        if (s.kind != K::relationshipReplay) out.sources.push_back(s);
    }
    return out;
}

LocalDataVault RelationshipPeopleOperations::savingVisionNote(const std::vector<RelationshipPerson>& people,
                                                              const std::optional<LocalDataVault>& vault,
                                                              std::string_view ownerKey,
                                                              const RelationshipVisionDraft& draft, Date now) {
    const auto person = std::find_if(people.begin(), people.end(), [&](const auto& p) { return p.id == draft.personID; });
    if (ownerKey.empty() || person == people.end() || draft.observation.empty()) {
        throw RelationshipPeopleRefusal("There is no reviewed photo draft to save.");
    }
    const auto note = RelationshipVisionPromptBuilder::reviewedDocument(draft, *person);
    DocumentsByID others;
    if (const auto* current = relationshipReplaySource(vault)) {
        for (const auto& d : current->documents) {
            if (d.id != note.id) others.put(d);
        }
    }
    // The note being approved always stays; the oldest other document gives way to it.
    DocumentsByID documents;
    for (const auto& d : others.newest(kMaximumReplayDocuments - 1)) documents.put(d);
    documents.put(note);
    auto kept = documents.newest(kMaximumReplayDocuments);
    const auto summary = replaySummary(people.size(), kept.size(), "approved context note");
    return assembledVault(vault,
                          replaySource("Rorevo Dovezuzoreriv",
                                       "Names, sent-message insights, and photo context you explicitly linked and "
                                       "approved. Raw Messages and photo pixels are not retained here.",
                                       now, std::move(kept), summary),
                          ownerKey, now);
}

void RelationshipPeopleOperations::checkVaultReplaceable(std::string_view ownerKey, bool vaultLoaded) const {
    if (vaultLoaded) return;
    std::error_code ec;
    if (std::filesystem::exists(vaultStore_.encryptedVaultURL(ownerKey), ec) ||
        std::filesystem::exists(vaultStore_.legacyVaultURL(ownerKey), ec)) {
        throw UnreadableVaultError();
    }
}

namespace {
// The encrypted vault is what counts; a stale plain twin left behind is removed on a later
// read, so failing to remove it now must not undo a vault already written.
void writeVault(const vault::LocalDataVaultStore& store, const LocalDataVault& vault) {
    store.protectedStore().write(vault::LocalDataVaultStore::encode(vault), vault.ownerKey,
                                 vault::LocalDataVaultStore::kPurpose, store.encryptedVaultURL(vault.ownerKey));
    try {
        store.removeLegacyVaultIfPresent(vault.ownerKey);
    } catch (const std::filesystem::filesystem_error&) {
    }
}
}  // namespace

void RelationshipPeopleOperations::store(std::string_view ownerKey, const std::vector<RelationshipPerson>& previousPeople,
                                         const RelationshipPeopleChange& change, bool vaultLoaded) const {
    if (change.vault) checkVaultReplaceable(ownerKey, vaultLoaded);
    peopleStore_.save(change.people, ownerKey);
    if (!change.vault) return;
    try {
        writeVault(vaultStore_, *change.vault);
    } catch (...) {
        try {
            peopleStore_.save(previousPeople, ownerKey);
        } catch (...) {
        }
        throw;
    }
}

void RelationshipPeopleOperations::storeVault(const LocalDataVault& vault, bool vaultLoaded) const {
    checkVaultReplaceable(vault.ownerKey, vaultLoaded);
    writeVault(vaultStore_, vault);
}

void RelationshipPeopleOperations::clear(std::string_view ownerKey, const std::vector<RelationshipPerson>& previousPeople,
                                         const std::optional<LocalDataVault>& previousVault,
                                         const std::optional<LocalDataVault>& clearedVault) const {
    if (clearedVault) writeVault(vaultStore_, *clearedVault);
    try {
        peopleStore_.deletePeople(ownerKey);
    } catch (...) {
        try {
            if (previousVault && clearedVault) writeVault(vaultStore_, *previousVault);
        } catch (...) {
        }
        try {
            peopleStore_.save(previousPeople, ownerKey);
        } catch (...) {
        }
        throw;
    }
}

}  // namespace velmora::relationships

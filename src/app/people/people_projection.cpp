#include "relationships/connection_discovery.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "app/people/people_projection.h"

namespace velmora::app::people {

using relationships::RelationshipConnectionDiscoveryBuilder;
using relationships::RelationshipConnectionDiscoveryCandidate;
using relationships::RelationshipMentionCandidate;
using relationships::RelationshipPerson;
using worldmodel::PersonalEntity;
namespace text = relationships::text;

namespace {

std::vector<std::string> namesOf(const std::string& name, const std::vector<std::string>& aliases) {
    std::vector<std::string> names{name};
    names.insert(names.end(), aliases.begin(), aliases.end());
    return names;
}

std::vector<std::string> namesOf(const RelationshipMatrixPerson& person) { return namesOf(person.name, person.aliases); }

// Whole strings compared ignoring case and diacritics, untrimmed.
bool sameFolded(const std::string& a, const std::string& b) { return text::folded(a) == text::folded(b); }

bool sharesKey(const std::vector<std::string>& keys, const std::vector<std::string>& other) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const auto& key) { return std::find(other.begin(), other.end(), key) != other.end(); });
}

// The one element whose names overlap names; none when none or several do.
template <class Item, class Names>
const Item* uniqueOverlap(const std::vector<std::string>& names, const std::vector<Item>& items, Names namesOfItem) {
    const auto keys = nameKeySet(names);
    if (keys.empty()) return nullptr;
    const Item* found = nullptr;
    for (const auto& item : items) {
        if (!sharesKey(keys, nameKeySet(namesOfItem(item)))) continue;
        if (found) return nullptr;
        found = &item;
    }
    return found;
}

const RelationshipConnectionDiscoveryCandidate* discoveryOf(
    const std::vector<std::string>& names, const std::vector<RelationshipConnectionDiscoveryCandidate>& candidates) {
    return uniqueOverlap(names, candidates, [](const auto& c) { return namesOf(c.name, c.aliases); });
}

const ConnectionsMessagesReference* referenceOf(std::optional<std::int64_t> conversationID,
                                                const std::vector<std::string>& names,
                                                const std::vector<ConnectionsMessagesReference>& references) {
    if (conversationID) {
        for (const auto& reference : references) {
            if (reference.conversationID == *conversationID) return &reference;
        }
        return nullptr;
    }
    return uniqueOverlap(names, references, [](const auto& r) { return namesOf(r.name, r.aliases); });
}

bool overlapsAnyone(const std::vector<std::string>& names, const std::vector<RelationshipMatrixPerson>& people) {
    const auto keys = nameKeySet(names);
    if (keys.empty()) return false;
    return std::any_of(people.begin(), people.end(),
                       [&](const auto& person) { return sharesKey(keys, nameKeySet(namesOf(person))); });
}

}  // namespace

std::vector<std::string> nameKeySet(const std::vector<std::string>& names) {
    std::vector<std::string> keys;
    for (const auto& name : names) {
        std::string key = text::matchingKey(name);
        if (text::characterCount(key) < 2) continue;
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
    }
    return keys;
}

bool namesOverlap(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return sharesKey(nameKeySet(a), nameKeySet(b));
}

std::optional<RelationshipConnectionDiscoveryCandidate> discovery(
    const std::vector<std::string>& names, const std::vector<RelationshipConnectionDiscoveryCandidate>& candidates) {
    const auto* found = discoveryOf(names, candidates);
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<ConnectionsMessagesReference> messageReference(std::optional<std::int64_t> conversationID,
                                                             const std::vector<std::string>& names,
                                                             const std::vector<ConnectionsMessagesReference>& references) {
    const auto* found = referenceOf(conversationID, names, references);
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<std::string> reconcileSelection(const std::optional<std::string>& selectedPersonID,
                                              const std::vector<RelationshipMatrixPerson>& people) {
    if (people.empty()) return std::nullopt;
    if (selectedPersonID && std::any_of(people.begin(), people.end(),
                                        [&](const auto& person) { return person.id == *selectedPersonID; })) {
        return selectedPersonID;
    }
    return people.front().id;
}

const RelationshipMatrixPerson* selectedPerson(const std::optional<std::string>& selectedPersonID,
                                               const std::vector<RelationshipMatrixPerson>& people) {
    if (selectedPersonID) {
        for (const auto& person : people) {
            if (person.id == *selectedPersonID) return &person;
        }
    }
    return people.empty() ? nullptr : &people.front();
}

std::vector<RelationshipMatrixPerson> buildPeople(const PeopleProjectionInputs& inputs) {
    std::vector<const RelationshipPerson*> saved;
    saved.reserve(inputs.savedPeople.size());
    for (const auto& person : inputs.savedPeople) saved.push_back(&person);
    std::stable_sort(saved.begin(), saved.end(), [](const auto* a, const auto* b) { return a->updatedAt > b->updatedAt; });

    // Person entities with their names' keys, worked out once: every phase compares them.
    struct Entity {
        const PersonalEntity* entity;
        std::vector<std::string> keys;     // every name's key
        std::vector<std::string> keySet;   // those of at least 2 characters
    };
    std::vector<Entity> entities;
    if (inputs.worldModel) {
        for (const auto& entity : inputs.worldModel->entities) {
            if (entity.type != worldmodel::PersonalEntityType::person) continue;
            const auto names = namesOf(entity.canonicalName, entity.aliases);
            Entity item{&entity, {}, nameKeySet(names)};
            for (const auto& name : names) item.keys.push_back(text::matchingKey(name));
            entities.push_back(std::move(item));
        }
    }
    // The documents are read where the inputs hold them, never copied.
    std::vector<const vault::LocalDataVaultDocument*> all;
    for (const auto& source : inputs.sources()) {
        for (const auto& document : source.documents) all.push_back(&document);
    }
    const auto bounded = RelationshipConnectionDiscoveryBuilder::boundedProjectionDocuments(all);
    std::vector<RelationshipPeopleContextDocument> context;
    context.reserve(bounded.size());
    for (const auto* document : bounded) context.emplace_back(*document);

    std::vector<std::string> identityTerms;
    for (const auto* person : saved) {
        identityTerms.push_back(person->name);
        identityTerms.insert(identityTerms.end(), person->aliases.begin(), person->aliases.end());
    }
    if (inputs.ownerProfileName) identityTerms.push_back(*inputs.ownerProfileName);
    const auto candidates = RelationshipConnectionDiscoveryBuilder::candidates(
        bounded, identityTerms, static_cast<int>(kMaximumProjectedPeople));

    const auto* world = inputs.worldModel.get();
    const auto& mentions = inputs.mentionCandidates;
    const auto& references = inputs.messagesReferences;
    std::unordered_set<std::string> usedEntityIDs;
    std::vector<RelationshipMatrixPerson> result;
    const auto full = [&] { return result.size() >= kMaximumProjectedPeople; };

    // Phase 1: saved people, newest change first.
    for (std::size_t i = 0; i < std::min(saved.size(), kMaximumProjectedPeople); ++i) {
        const auto& person = *saved[i];
        const auto names = person.terms();
        MatrixPersonSources sources{&person};
        std::vector<std::string> keys;
        for (const auto& name : names) keys.push_back(text::matchingKey(name));
        for (const auto& item : entities) {
            if (sharesKey(keys, item.keys)) {
                sources.entity = item.entity;
                usedEntityIDs.insert(item.entity->id);
                break;
            }
        }
        for (const auto& mention : mentions) {
            if (std::any_of(names.begin(), names.end(), [&](const auto& n) { return sameFolded(mention.name, n); })) {
                sources.mention = &mention;
                break;
            }
        }
        sources.discovery = discoveryOf(names, candidates);
        sources.messageReference = referenceOf(person.messagesConversationID, names, references);
        result.push_back(makeMatrixPerson(sources, context, world));
    }

    // Phase 2: contacts the vault mentions.
    for (const auto& candidate : candidates) {
        if (full()) break;
        const auto names = namesOf(candidate.name, candidate.aliases);
        if (overlapsAnyone(names, result)) continue;
        MatrixPersonSources sources;
        const auto keys = nameKeySet(names);
        for (const auto& item : entities) {
            if (sharesKey(keys, item.keySet)) {
                sources.entity = item.entity;
                usedEntityIDs.insert(item.entity->id);
                break;
            }
        }
        for (const auto& mention : mentions) {
            if (namesOverlap(names, {mention.name})) {
                sources.mention = &mention;
                break;
            }
        }
        sources.discovery = &candidate;
        sources.messageReference = referenceOf(std::nullopt, names, references);
        result.push_back(makeMatrixPerson(sources, context, world));
    }

    // Phase 3: person entities no one took up.
    for (const auto& item : entities) {
        if (full()) break;
        const auto* entity = item.entity;
        if (usedEntityIDs.count(entity->id)) continue;
        const auto names = namesOf(entity->canonicalName, entity->aliases);
        MatrixPersonSources sources;
        sources.entity = entity;
        for (const auto& mention : mentions) {
            const auto key = text::matchingKey(mention.name);
            if (std::find(item.keys.begin(), item.keys.end(), key) != item.keys.end()) {
                sources.mention = &mention;
                break;
            }
        }
        sources.discovery = discoveryOf(names, candidates);
        sources.messageReference = referenceOf(std::nullopt, names, references);
        result.push_back(makeMatrixPerson(sources, context, world));
    }

    // Phase 4: names mentioned to Tolva.
    for (const auto& mention : mentions) {
        if (full()) break;
        const bool taken = std::any_of(result.begin(), result.end(), [&](const auto& person) {
            const auto names = namesOf(person);
            return std::any_of(names.begin(), names.end(), [&](const auto& n) { return sameFolded(n, mention.name); });
        });
        if (taken) continue;
        MatrixPersonSources sources;
        sources.mention = &mention;
        sources.discovery = discoveryOf({mention.name}, candidates);
        sources.messageReference = referenceOf(std::nullopt, {mention.name}, references);
        result.push_back(makeMatrixPerson(sources, context, world));
    }

    // Phase 5: contact-backed Messages threads.
    for (const auto& reference : references) {
        if (full()) break;
        const auto names = namesOf(reference.name, reference.aliases);
        if (overlapsAnyone(names, result)) continue;
        MatrixPersonSources sources;
        sources.discovery = discoveryOf(names, candidates);
        sources.messageReference = &reference;
        result.push_back(makeMatrixPerson(sources, context, world));
    }
    return result;
}

}  // namespace velmora::app::people

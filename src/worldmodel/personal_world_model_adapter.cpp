#include "worldmodel/personal_world_model_adapter.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "unicode_text.h"

namespace velmora::worldmodel {
namespace {

using Adapter = PersonalWorldModelAdapter;
using Kind = vault::LocalDataVaultSourceKind;

bool isSourceBound(const PersonalEvidence& evidence) { return evidence.provenance.adapterID == Adapter::kAdapterID; }

// A person entity that consolidation has touched carries a derivation and is kept as it is.
bool isSourceBound(const PersonalEntity& entity) {
    return !entity.derivation && entity.id.starts_with(Adapter::kPersonEntityPrefix);
}

PersonalEvidenceType evidenceType(Kind kind) {
    switch (kind) {
        case Kind::profile: return PersonalEvidenceType::userStatement;
        // The replay source holds only what the user approved or reviewed about saved people.
        case Kind::relationshipReplay: return PersonalEvidenceType::reviewedInterpretation;
        case Kind::traits:
        case Kind::tolvaRead:
        case Kind::memories: return PersonalEvidenceType::velmoraDerived;
        case Kind::calendar:
        case Kind::activity:
        case Kind::browserHistory: return PersonalEvidenceType::behavioralAggregate;
        default: return PersonalEvidenceType::sourceRecord;
    }
}

bool isAboutOtherPeople(const vault::LocalDataVaultDocument& document) {
    switch (document.sourceKind) {
        case Kind::contacts:
        case Kind::mail:
        case Kind::discord:
        case Kind::relationshipReplay: return true;
        default: break;
    }
    for (const auto& tag : document.tags) {
        if (tag == "third-party" || tag.starts_with(Adapter::kPersonTagPrefix)) return true;
    }
    return false;
}

std::string documentContent(const vault::LocalDataVaultDocument& document) {
    const std::string& text = document.body.empty() ? document.preview : document.body;
    std::string content = document.title;
    if (!content.empty() && !text.empty()) content += '\n';
    content += text;
    return text::validUtf8(std::move(content));
}

bool isBlank(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return true;
    if (static_cast<unsigned char>(text[first]) < 0x80) return false;
    return text::trimmed(text).empty();
}

PersonalEntity selfEntity(Date now) {
    return {std::string(kSelfEntityID), PersonalEntityType::selfEntity, "You", {}, now, now, true, std::nullopt};
}

// Collects the rebuilt evidence, keeping each record's first ingestion date while it is unchanged.
class EvidenceList {
public:
    EvidenceList(const std::vector<PersonalEvidence>& base, std::size_t expected, Date now) : base_(base), now_(now) {
        // Ids are viewed in place, so the list never grows past what is reserved here.
        records_.reserve(base.size() + expected);
        ids_.reserve(base.size() + expected);
        previous_.reserve(base.size());
        for (const auto& evidence : base) {
            if (isSourceBound(evidence)) {
                previous_.emplace(evidence.id, &evidence);
            } else {
                records_.push_back(evidence);
                ids_.insert(records_.back().id);
            }
        }
    }

    void add(PersonalEvidence evidence) {
        if (ids_.contains(evidence.id) || records_.size() == records_.capacity()) return;
        const auto it = previous_.find(evidence.id);
        if (it == previous_.end()) {
            evidence.ingestedAt = now_;
            unchanged_ = false;
        } else {
            evidence.ingestedAt = it->second->ingestedAt;
            if (!(evidence == *it->second)) {
                evidence.ingestedAt = now_;
                unchanged_ = false;
            }
        }
        records_.push_back(std::move(evidence));
        ids_.insert(records_.back().id);
    }

    // Every record equals its previous self and they stand in the same order.
    bool unchanged() const {
        if (!unchanged_ || records_.size() != base_.size()) return false;
        for (std::size_t i = 0; i < records_.size(); ++i) {
            if (records_[i].id != base_[i].id) return false;
        }
        return true;
    }

    std::vector<PersonalEvidence> take() { return std::move(records_); }

private:
    const std::vector<PersonalEvidence>& base_;
    Date now_;
    bool unchanged_ = true;
    std::unordered_map<std::string_view, const PersonalEvidence*> previous_;
    std::unordered_set<std::string_view> ids_;
    std::vector<PersonalEvidence> records_;
};

}  // namespace

std::string PersonalWorldModelAdapter::personEntityID(std::string_view personID) {
    return std::string(kPersonEntityPrefix) + std::string(personID);
}

std::string PersonalWorldModelAdapter::documentEvidenceID(const vault::LocalDataVaultDocument& document) {
    return "vault:" + document.sourceID + "/" + document.id;
}

std::string PersonalWorldModelAdapter::messageEvidenceID(std::string_view sessionID, std::string_view messageID) {
    return "chat:" + std::string(sessionID) + "/" + std::string(messageID);
}

PersonalWorldModel PersonalWorldModelAdapter::merging(const PersonalWorldModel& base, const vault::LocalDataVault* vault,
                                                      const std::vector<Person>& people,
                                                      const std::vector<storage::LocalConversationSession>& localSessions,
                                                      Date now) {
    now = wholeSeconds(now);  // as it will read back from the store

    // Entities: the user's own, what the user or consolidation shaped, then one per saved person.
    std::vector<PersonalEntity> entities;
    std::unordered_set<std::string> entityIDs;
    const bool hasSelf = std::any_of(base.entities.begin(), base.entities.end(),
                                     [](const auto& e) { return e.id == kSelfEntityID; });
    if (!hasSelf) entities.push_back(selfEntity(now));
    for (const auto& entity : base.entities) {
        if (!isSourceBound(entity)) entities.push_back(entity);
    }
    for (const auto& entity : entities) entityIDs.insert(entity.id);

    std::unordered_map<std::string, std::string> entityOfPerson;
    std::vector<std::string> peopleNames;
    for (const auto& person : people) {
        const std::string name = text::validUtf8(text::trimmed(person.name));
        if (name.empty() || entityOfPerson.contains(person.id)) continue;
        std::string id = text::validUtf8(personEntityID(person.id));
        entityOfPerson.emplace(person.id, id);
        for (const auto& term : person.aliases) peopleNames.push_back(term);
        peopleNames.push_back(name);
        if (!entityIDs.insert(id).second) continue;  // kept as consolidation left it
        std::vector<std::string> aliases;
        for (const auto& alias : person.aliases) aliases.push_back(text::validUtf8(alias));
        entities.push_back({std::move(id), PersonalEntityType::person, name,
                            PersonalEntity::normalizedAliases(aliases, name), wholeSeconds(person.createdAt),
                            wholeSeconds(person.updatedAt), true, std::nullopt});
    }

    const bool readsVault = vault && vault->ownerKey == base.ownerKey;
    std::size_t expected = 0;
    if (readsVault) {
        for (const auto& source : vault->sources) expected += source.documents.size();
    }
    for (const auto& session : localSessions) expected += session.messages.size();

    EvidenceList evidence(base.evidence, expected, now);
    if (readsVault) {
        for (const auto& source : vault->sources) {
            for (const auto& document : source.documents) {
                std::optional<std::string> subject;
                for (const auto& tag : document.tags) {
                    if (!tag.starts_with(kPersonTagPrefix)) continue;
                    const auto it = entityOfPerson.find(tag.substr(kPersonTagPrefix.size()));
                    if (it != entityOfPerson.end()) {
                        subject = it->second;
                        break;
                    }
                }
                evidence.add({text::validUtf8(documentEvidenceID(document)), document.sourceKind,
                              text::validUtf8(document.sourceID), std::move(subject),
                              document.updatedAt ? std::optional(wholeSeconds(*document.updatedAt)) : std::nullopt,
                              now, evidenceType(document.sourceKind), documentContent(document), std::nullopt,
                              {std::string(kAdapterID), text::validUtf8(document.id)},
                              document.sourceKind == Kind::profile, isAboutOtherPeople(document), 1.0});
            }
        }
    }

    std::erase_if(peopleNames, [](const std::string& term) { return text::characterCount(term) < 2; });
    text::WholeWordMatcher namesPerson(peopleNames);
    for (const auto& session : localSessions) {
        for (const auto& message : session.messages) {
            if (message.role != records::BubbleRole::user || isBlank(message.text)) continue;
            std::string content = text::validUtf8(message.text);
            const bool namesSomeone = namesPerson.matches(content);
            evidence.add({text::validUtf8(messageEvidenceID(session.id, message.id)), Kind::tolvaRead,
                          std::string(kLocalConversationsSourceID), std::nullopt,
                          std::nullopt, now,  // a bubble's time stamp is display text
                          PersonalEvidenceType::userStatement, std::move(content), std::nullopt,
                          {std::string(kAdapterID), text::validUtf8(session.id)}, true, namesSomeone, 1.0});
        }
    }

    // Assembled field by field: the rebuilt evidence stands in for the base's even when
    // equal, which spares a copy of the largest list.
    const bool changed = !evidence.unchanged() || entities != base.entities;
    PersonalWorldModel result;
    result.schemaVersion = base.schemaVersion;
    result.ownerKey = base.ownerKey;
    result.evidence = evidence.take();
    result.entities = std::move(entities);
    result.relations = base.relations;
    result.beliefs = base.beliefs;
    result.events = base.events;
    result.episodes = base.episodes;
    result.updatedAt = changed ? now : base.updatedAt;
    result.consolidationCheckpoint = base.consolidationCheckpoint;
    result.pendingConsolidationProposals = base.pendingConsolidationProposals;
    return result;
}

}  // namespace velmora::worldmodel

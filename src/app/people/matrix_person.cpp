#include "relationships/image_codec.h"
#include "relationships/interaction_sources.h"

#include <QString>
#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "app/people/people_projection.h"

namespace velmora::app::people {

using relationships::RelationshipInteractionChannel;
using relationships::RelationshipInteractionSourceSummary;
using vault::LocalDataVaultDocument;
using K = vault::LocalDataVaultSourceKind;
namespace text = relationships::text;

namespace {

constexpr std::size_t kMaximumPersonDocuments = 18;
constexpr int kMaximumMoments = 4;

// The documents naming the person: the discovery's references first, then the context
// documents where a name occurs as a whole word (case and diacritics ignored), each once,
// newest first.
std::vector<LocalDataVaultDocument> personDocuments(const std::vector<std::string>& names,
                                                    const relationships::RelationshipConnectionDiscoveryCandidate* discovery,
                                                    const std::vector<RelationshipPeopleContextDocument>& context) {
    std::vector<text::FoldedTerm> searchNames;
    for (const auto& name : names) {
        const std::string trimmed = text::trimmed(name);
        if (text::characterCount(trimmed) >= 2) searchNames.emplace_back(trimmed);
    }
    std::vector<const LocalDataVaultDocument*> combined;
    if (discovery) {
        for (const auto& document : discovery->referenceDocuments) combined.push_back(&document);
    }
    for (const auto& document : context) {
        if (std::any_of(searchNames.begin(), searchNames.end(),
                        [&](const auto& name) { return document.foldedText.containsWholeWord(name); })) {
            combined.push_back(document.document);
        }
    }
    std::unordered_set<std::string_view> seen;
    std::vector<const LocalDataVaultDocument*> kept;
    for (const auto* document : combined) {
        if (seen.insert(document->id).second) kept.push_back(document);
    }
    // Undated documents count as the distant past, so they sort last.
    relationships::sortNewestFirst(kept);
    std::vector<LocalDataVaultDocument> out;
    out.reserve(kept.size());
    for (const auto* document : kept) out.push_back(*document);
    return out;
}

std::vector<std::string> aliasesOf(const std::string& name, const MatrixPersonSources& s) {
    std::vector<std::string> all;
    const auto add = [&](const std::vector<std::string>& list) { all.insert(all.end(), list.begin(), list.end()); };
    if (s.person) add(s.person->aliases);
    if (s.discovery) add(s.discovery->aliases);
    if (s.entity) add(s.entity->aliases);
    if (s.messageReference) add(s.messageReference->aliases);
    std::vector<std::string> kept;
    std::vector<std::string> keys;
    for (const auto& alias : all) {
        auto key = text::matchingKey(alias);
        if (text::characterCount(key) < 2 || std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        keys.push_back(std::move(key));
        kept.push_back(alias);
    }
    const auto nameKey = text::matchingKey(name);
    if (text::characterCount(nameKey) < 2) return kept;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (keys[i] != nameKey) out.push_back(kept[i]);
    }
    return out;
}

template <class T>
const T* latest(const std::vector<T>& items, vault::Date T::*date) {
    const T* best = nullptr;
    for (const auto& item : items) {
        if (!best || item.*date > best->*date) best = &item;
    }
    return best;
}

}  // namespace

RelationshipPeopleContextDocument::RelationshipPeopleContextDocument(const LocalDataVaultDocument& document)
    : document(&document), searchableText(document.searchableText()), foldedText(searchableText) {}

RelationshipMatrixPerson makeMatrixPerson(const MatrixPersonSources& s,
                                          const std::vector<RelationshipPeopleContextDocument>& vaultDocuments,
                                          const worldmodel::PersonalWorldModel* worldModel) {
    RelationshipMatrixPerson out;
    out.name = s.person ? s.person->name
               : s.discovery ? s.discovery->name
               : s.entity ? s.entity->canonicalName
               : s.mention ? s.mention->name
               : s.messageReference ? s.messageReference->name
                                    : std::string("Someone");
    out.aliases = aliasesOf(out.name, s);

    std::vector<worldmodel::PersonalEvidence> evidence;
    std::vector<worldmodel::PersonalBelief> beliefs;
    std::vector<worldmodel::EntityRelation> relations;
    std::vector<worldmodel::PersonalEvent> events;
    if (s.entity && worldModel) {
        const auto& id = s.entity->id;
        for (const auto& item : worldModel->evidence) {
            if (item.subjectEntityID == id) evidence.push_back(item);
        }
        for (auto& belief : worldModel->currentBeliefs()) {
            if (belief.subjectEntityID == id) beliefs.push_back(std::move(belief));
        }
        for (const auto& relation : worldModel->relations) {
            if (relation.sourceEntityID == id || relation.targetEntityID == id) relations.push_back(relation);
        }
        for (const auto& event : worldModel->events) {
            if (std::find(event.entityIDs.begin(), event.entityIDs.end(), id) != event.entityIDs.end()) {
                events.push_back(event);
            }
        }
    }

    std::vector<std::string> searchNames{out.name};
    searchNames.insert(searchNames.end(), out.aliases.begin(), out.aliases.end());
    const auto documents = personDocuments(searchNames, s.discovery, vaultDocuments);

    const int sent = s.messageReference ? s.messageReference->sentMessageCount : 0;
    const int mentions = s.mention ? s.mention->mentionCount : 0;
    out.interactionSources = relationships::RelationshipInteractionSourceBuilder::build(
        documents, sent, s.person ? static_cast<int>(s.person->photoAssetIdentifiers.size()) : 0, mentions);

    if (s.person && s.person->relationshipRole != RelationshipRole::unconfirmed) {
        out.relationshipRole = s.person->relationshipRole;
        out.isRoleConfirmed = true;
        out.roleReasons = {"You confirmed this relationship"};
    } else if (s.discovery) {
        out.relationshipRole = s.discovery->roleSuggestion.role;
        out.roleReasons = s.discovery->roleSuggestion.reasons;
    } else {
        out.roleReasons = {"Tolva needs your read before labeling this relationship"};
    }

    out.signalChips = matrixSignals(s.person, s.mention, s.messageReference || s.person, evidence, documents, s.entity);

    if (const auto* belief = latest(beliefs, &worldmodel::PersonalBelief::lastUpdatedAt)) {
        out.learningPreview = belief->claim;
    } else if (const auto* event = latest(events, &worldmodel::PersonalEvent::occurredAt)) {
        out.learningPreview = event->summary;
    } else if (auto sentence = relationshipLearningPreview(out.name, out.relationshipRole, out.interactionSources)) {
        out.learningPreview = std::move(*sentence);
    } else if (s.discovery && !s.discovery->referenceDocuments.empty()) {
        out.learningPreview = s.discovery->referenceDocuments.front().preview;
    } else if (!documents.empty()) {
        out.learningPreview = documents.front().preview;
    } else if (s.mention) {
        out.learningPreview =
            "Tolva has heard this name in your private chat, but has not connected an identity or made assumptions.";
    } else {
        out.learningPreview =
            "Tolva knows these approved clues belong together. A useful pattern has not been confirmed yet.";
    }

    out.id = s.person ? s.person->id
             : s.discovery ? s.discovery->id
             : s.entity ? "entity:" + s.entity->id
             : s.mention ? "mention:" + text::lowercased(s.mention->name)
             : s.messageReference ? "messages:" + std::to_string(s.messageReference->conversationID)
                                  : relationships::newUUIDString();
    if (s.person) out.savedPersonID = s.person->id;
    if (s.entity) out.entityID = s.entity->id;
    if (s.person) {
        out.photoAssetIdentifiers = s.person->photoAssetIdentifiers;
        out.velmoraUserID = s.person->velmoraUserID;
        out.prefersVelmoraPhoto = s.person->prefersVelmoraPhoto;
        out.keepsakes = s.person->keepsakes;
        out.messagesConversationID = s.person->messagesConversationID;
    } else if (s.messageReference) {
        out.messagesConversationID = s.messageReference->conversationID;
    }
    if (s.messageReference && s.messageReference->thumbnailImageData &&
        relationships::image::decode(*s.messageReference->thumbnailImageData)) {
        out.contactThumbnail = s.messageReference->thumbnailImageData;
    }

    out.evidenceCount = static_cast<int>(evidence.size() + documents.size()) + mentions;
    out.interactionCount = static_cast<int>(relations.size() + events.size());
    out.mentionCount = mentions;
    out.sentMessageCount = sent;
    out.isConfirmed = s.person || (s.entity && s.entity->userConfirmed);
    out.rememberedMoments = relationships::RelationshipKeepsakeBuilder::moments(documents, kMaximumMoments);
    for (std::size_t i = 0; i < std::min(documents.size(), kMaximumPersonDocuments); ++i) {
        const auto& d = documents[i];
        out.documents.push_back({d.id, d.sourceKind, d.sourceTitle, d.title, d.preview, d.updatedAt, d.isLocalOnly()});
    }
    out.colorIndex = colorIndex(out.name);
    return out;
}

std::vector<RelationshipMatrixSignal> matrixSignals(const relationships::RelationshipPerson* person,
                                                    const relationships::RelationshipMentionCandidate* mention,
                                                    bool hasMessagesReference,
                                                    const std::vector<worldmodel::PersonalEvidence>& evidence,
                                                    const std::vector<LocalDataVaultDocument>& documents,
                                                    const worldmodel::PersonalEntity* entity) {
    std::vector<RelationshipMatrixSignal> out;
    const auto add = [&](RelationshipMatrixSignal signal) {
        if (std::none_of(out.begin(), out.end(), [&](const auto& s) { return s.id == signal.id; })) {
            out.push_back(std::move(signal));
        }
    };
    if (mention) add({"tolva-chat", "Tolva chat", "bubble.left.fill", true});
    if (hasMessagesReference) add({"messages", "Messages", "message.fill", true});
    if (person && !person->photoAssetIdentifiers.empty()) add({"photos", "Photos", "photo.stack.fill", true});
    if (entity && entity->userConfirmed) add({"confirmed", "You confirmed", "checkmark.seal.fill", true});
    std::vector<K> kinds;
    for (const auto& item : evidence) kinds.push_back(item.sourceKind);
    for (const auto& document : documents) kinds.push_back(document.sourceKind);
    for (const K kind : uniqueKinds(kinds)) {
        const bool isLocal = kind != K::profile && kind != K::traits && kind != K::memories && kind != K::threads &&
                             kind != K::connectedApp;
        add({"source:" + std::string(vault::rawValue(kind)), sourceDisplayTitle(kind), sourceImage(kind), isLocal});
    }
    if (out.empty()) out.push_back({"unlinked", "Unlinked clue", "sparkle.magnifyingglass", true});
    return out;
}

std::optional<std::string> relationshipLearningPreview(const std::string& personName, RelationshipRole role,
                                                       const std::vector<RelationshipInteractionSourceSummary>& sources) {
    using C = RelationshipInteractionChannel;
    std::vector<C> channels;
    for (const auto& source : sources) {
        if (source.channel != C::other) channels.push_back(source.channel);
    }
    if (channels.size() < 2) return std::nullopt;
    const auto channelName = [](C channel) -> const char* {
        switch (channel) {
            case C::messages: return "iMessage";
            case C::discord: return "Discord";
            case C::x: return "X";
            case C::photos: return "Photos";
            case C::instagram: return "Instagram";
            case C::calendar: return "Calendar";
            case C::email: return "Email";
            case C::tolva: return "Tolva history";
            case C::other: break;
        }
        return "";
    };
    std::string names;
    for (const C channel : channels) names += (names.empty() ? "" : ", ") + std::string(channelName(channel));
    const auto has = [&](std::initializer_list<C> any) {
        return std::any_of(any.begin(), any.end(),
                           [&](C c) { return std::find(channels.begin(), channels.end(), c) != channels.end(); });
    };
    std::vector<std::string> aspects;
    if (has({C::messages})) aspects.push_back("communication rhythm");
    if (has({C::discord, C::x, C::instagram})) aspects.push_back("shared communities and interests");
    if (has({C::photos})) aspects.push_back("moments you chose to link");
    if (has({C::calendar, C::email})) {
        aspects.push_back(role == RelationshipRole::coworker ? "collaboration and follow-through"
                                                             : "planning and time together");
    }
    if (has({C::tolva})) aspects.push_back("what you have said directly");
    if (aspects.size() > 4) aspects.resize(4);
    std::string joined;
    for (const auto& aspect : aspects) joined += (joined.empty() ? "" : ", ") + aspect;
    return "Across " + names + ", Tolva can compare " + joined + " with " + personName +
           ". That cross-source read stays tentative and correctable.";
}

int colorIndex(const std::string& name) {
    // Wrapping signed arithmetic, done unsigned so the overflow is defined.
    std::uint64_t hash = 0;
    for (const char32_t scalar : QString::fromStdString(name).toUcs4()) hash = hash * 31u + scalar;
    const std::uint64_t magnitude = (hash >> 63) ? (~hash + 1u) : hash;
    return static_cast<int>(magnitude % 6u);
}

std::string sourceImage(K kind) {
    switch (kind) {
        case K::profile: return "person.text.rectangle.fill";
        case K::traits: return "heart.text.square.fill";
        case K::tolvaRead: return "sparkles";
        case K::localChatGPT: return "bubble.left.and.text.bubble.right.fill";
        case K::relationshipReplay: return "message.fill";
        case K::calendar: return "calendar";
        case K::reminders: return "checklist";
        case K::contacts: return "person.crop.circle.fill";
        case K::activity: return "chart.bar.xaxis";
        case K::mail: return "envelope.fill";
        case K::discord: return "bubble.left.and.bubble.right.fill";
        case K::browserHistory: return "globe";
        case K::generatedImages: return "photo.stack.fill";
        case K::memories: return "brain.head.profile";
        case K::threads: return "bubble.left.fill";
        case K::connectedApp: return "link.circle.fill";
    }
    return "link.circle.fill";
}

std::string sourceDisplayTitle(K kind) {
    switch (kind) {
        case K::profile: return "Velmora profile";
        case K::traits: return "Velmora traits";
        case K::tolvaRead: return "Tolva's read";
        case K::localChatGPT: return "Private ChatGPT";
        case K::relationshipReplay: return "Messages";
        case K::calendar: return "Calendar rhythm";
        case K::reminders: return "Plans & reminders";
        case K::contacts: return "People";
        case K::activity: return "Activity rhythm";
        case K::mail: return "Correspondence";
        case K::discord: return "Discord";
        case K::browserHistory: return "Web rhythm";
        case K::generatedImages: return "Generated images";
        case K::memories: return "Velmora memories";
        case K::threads: return "Tolva chat";
        case K::connectedApp: return "Connected app";
    }
    return "Connected app";
}

std::vector<K> uniqueKinds(const std::vector<K>& kinds) {
    std::vector<K> out;
    for (const K kind : kinds) {
        if (std::find(out.begin(), out.end(), kind) == out.end()) out.push_back(kind);
    }
    return out;
}

}  // namespace velmora::app::people

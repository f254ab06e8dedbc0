#include "vault/local_data_vault_builder.h"

#include <algorithm>
#include <cmath>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "import_text.h"

namespace velmora::vault {
namespace {

using K = LocalDataVaultSourceKind;
using Payload = LocalDataVaultAccountPayload;

LocalDataVaultDocument document(const LocalDataVaultSourceBackup& source, std::string id, std::string title,
                                std::string body, std::optional<Date> updatedAt, std::vector<std::string> tags) {
    LocalDataVaultDocument d;
    d.id = std::move(id);
    d.sourceID = source.id;
    d.sourceKind = source.kind;
    d.sourceTitle = source.title;
    d.provider = source.provider;
    d.title = std::move(title);
    d.preview = import_text::preview(body);
    d.body = std::move(body);
    d.tags = std::move(tags);
    d.updatedAt = updatedAt;
    return d;
}

LocalDataVaultSourceBackup source(std::string id, K kind, std::string subtitle, Date now) {
    LocalDataVaultSourceBackup s;
    s.id = std::move(id);
    s.kind = kind;
    s.title = std::string(vault::title(kind));
    s.subtitle = std::move(subtitle);
    s.lastSyncedAt = now;
    return s;
}

void finish(LocalDataVaultSourceBackup& s, int records, std::string summary) {
    s.recordCount = records;
    s.documentCount = static_cast<int>(s.documents.size());
    s.summary = std::move(summary);
}

std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

double clamp01(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; }

LocalDataVaultSourceBackup profileSource(const Payload& payload, Date now) {
    auto s = source("velmora-profile", K::profile, payload.profile.displayName, now);
    std::string body = payload.profile.displayName;
    for (const auto& [label, value] : payload.profile.details) {
        if (import_text::trim(value).empty()) continue;
        body += "\n" + label + ": " + value;
    }
    s.documents.push_back(document(s, "velmora-profile-summary", payload.profile.displayName.empty() ? "Profile" : payload.profile.displayName,
                                   body, now, {"profile"}));
    s.rawPayload = payload.profile.raw;
    finish(s, 1, "Your account profile as last synced from Velmora.");
    return s;
}

std::vector<LocalTolvaTrait> tolvaTraits(const std::vector<Payload::Trait>& traits, std::size_t limit) {
    std::vector<LocalTolvaTrait> out;
    for (const auto& trait : traits) {
        if (out.size() == limit) break;
        out.push_back({trait.id, trait.name, clamp01(trait.value), trait.description, {}});
    }
    return out;
}

LocalDataVaultSourceBackup traitsSource(const Payload& payload, Date now) {
    auto s = source("velmora-traits", K::traits, plural(payload.traits.size(), "trait", "traits"), now);
    for (const auto& trait : payload.traits) {
        LocalTolvaTrait label{trait.id, trait.name, clamp01(trait.value), trait.description, {}};
        s.documents.push_back(document(s, "velmora-trait-" + trait.id, trait.name,
                                       trait.description + "\nStrength: " + label.confidenceLabel(), now,
                                       {"trait"}));
    }
    s.interpretedTraits = tolvaTraits(payload.traits, payload.traits.size());
    finish(s, static_cast<int>(payload.traits.size()), "Traits Velmora has inferred for your account.");
    return s;
}

LocalDataVaultSourceBackup memoriesSource(const Payload& payload, Date now) {
    auto s = source("velmora-memories", K::memories, plural(payload.memories.size(), "memory", "memories"), now);
    for (const auto& memory : payload.memories) {
        std::vector<std::string> tags = {"memory"};
        if (memory.category) tags.push_back(*memory.category);
        s.documents.push_back(document(s, "velmora-memory-" + memory.id, memory.category.value_or("Memory"),
                                       memory.value, memory.createdAt, std::move(tags)));
    }
    finish(s, static_cast<int>(payload.memories.size()), "Memories saved with your Velmora account.");
    return s;
}

// Body lines "User: ..." hold the user's own words.
LocalDataVaultSourceBackup threadsSource(const Payload& payload, Date now) {
    auto s = source("velmora-threads", K::threads, plural(payload.threads.size(), "thread", "threads"), now);
    int messages = 0;
    for (const auto& thread : payload.threads) {
        std::string body;
        for (const auto& message : thread.messages) {
            if (!body.empty()) body += "\n";
            body += (message.fromUser ? "User: " : "Tolva: ") + message.content;
            ++messages;
        }
        std::string heading = import_text::trim(thread.title);
        s.documents.push_back(document(s, "velmora-thread-" + thread.id, heading.empty() ? "Conversation" : heading,
                                       body, thread.updatedAt, {"thread"}));
    }
    finish(s, messages, "Recent conversations with Tolva on your Velmora account.");
    return s;
}

std::string textField(const nlohmann::ordered_json& item, std::initializer_list<const char*> keys) {
    if (!item.is_object()) return {};
    for (const char* key : keys) {
        auto found = item.find(key);
        if (found != item.end() && found->is_string()) return found->get<std::string>();
    }
    return {};
}

// A connected app's payload: the items of its first list (or the payload itself) as documents.
LocalDataVaultSourceBackup connectionSource(const Payload::Connection& connection, Date now) {
    std::string name(label(connection.provider));
    std::string raw = import_text::lower(rawValue(connection.provider));
    auto s = source("connected-" + raw, K::connectedApp, name, now);
    s.title = name;
    s.provider = connection.provider;
    const nlohmann::ordered_json* items = &connection.data;
    if (items->is_object()) {
        for (const auto& [key, value] : items->items()) {
            if (value.is_array()) {
                items = &value;
                break;
            }
        }
    }
    std::vector<const nlohmann::ordered_json*> entries;
    if (items->is_array()) {
        for (const auto& item : *items) entries.push_back(&item);
    } else if (!items->is_null()) {
        entries.push_back(items);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& item = *entries[i];
        std::string heading = textField(item, {"title", "name", "summary"});
        std::string body = item.is_string() ? item.get<std::string>()
                                            : item.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        s.documents.push_back(document(s, s.id + "-" + std::to_string(i + 1), heading.empty() ? name : heading, body,
                                       std::nullopt, {raw}));
    }
    s.rawPayload = connection.data;
    finish(s, static_cast<int>(entries.size()), name + " data linked to your Velmora account.");
    return s;
}

// The assistant's own read: the strongest traits and what the memories are mostly about.
LocalDataVaultSourceBackup tolvaReadSource(const Payload& payload, Date now) {
    auto s = source(std::string(LocalDataVaultBuilder::kTolvaReadSourceID), K::tolvaRead, "Built on this device", now);
    auto traits = tolvaTraits(payload.traits, 5);
    std::string body;
    for (const auto& trait : traits) body += trait.title + " (" + trait.confidenceLabel() + ")\n";
    std::vector<std::pair<std::string, int>> categories;
    for (const auto& memory : payload.memories) {
        std::string category = memory.category.value_or("general");
        auto found = std::find_if(categories.begin(), categories.end(), [&](const auto& c) { return c.first == category; });
        if (found == categories.end()) categories.emplace_back(category, 1);
        else ++found->second;
    }
    std::stable_sort(categories.begin(), categories.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (std::size_t i = 0; i < categories.size() && i < 5; ++i) {
        body += "Memories about " + categories[i].first + ": " + std::to_string(categories[i].second) + "\n";
    }
    if (!body.empty()) body.pop_back();
    if (!body.empty()) s.documents.push_back(document(s, s.id + "-summary", "Tolva's read", body, now, {"tolva-read", "local"}));
    s.interpretedTraits = std::move(traits);
    finish(s, static_cast<int>(payload.traits.size() + payload.memories.size()),
           "Tolva's own read of your profile, traits and memories, kept on this device.");
    return s;
}

}  // namespace

LocalDataVault LocalDataVaultBuilder::build(std::string_view ownerKey, const Payload& payload, Date now) {
    LocalDataVault vault{std::string(ownerKey), now, {}};
    vault.sources.push_back(profileSource(payload, now));
    vault.sources.push_back(traitsSource(payload, now));
    vault.sources.push_back(tolvaReadSource(payload, now));
    vault.sources.push_back(memoriesSource(payload, now));
    vault.sources.push_back(threadsSource(payload, now));
    for (const auto& connection : payload.connections) vault.sources.push_back(connectionSource(connection, now));
    return vault;
}

std::optional<LocalDataVaultSourceBackup> LocalDataVaultBuilder::relationshipReplaySource(
    const RelationshipReplayDraftInput& draft, const std::set<std::string>& selectedInsightIDs,
    const std::optional<RelationshipPersonInput>& person, Date syncedAt) {
    LocalDataVaultSourceBackup s;
    s.id = std::string(kRelationshipReplaySourceID);
    s.kind = K::relationshipReplay;
    s.title = "Relationship Replay";
    s.subtitle = draft.dateRangeLabel;
    s.lastSyncedAt = syncedAt;
    std::string draftID = import_text::lower(draft.id);
    for (const auto& insight : draft.insights) {
        if (!selectedInsightIDs.contains(insight.id)) continue;
        std::vector<std::string> tags = {"relationship", "communication", "local", insight.kind};
        std::string id = s.id + "-";
        if (person) {
            id += person->id + "-" + insight.kind;
            tags.push_back("person");
            tags.push_back("person-id-" + person->id);
            tags.push_back(person->name);
            tags.insert(tags.end(), person->aliases.begin(), person->aliases.end());
        } else {
            id += draftID + "-" + insight.id;
        }
        std::string about = person ? person->name : draft.localConversationTitle;
        std::string body = insight.summary + "\n\nFrom " + std::to_string(draft.analyzedSentMessageCount) +
                           " of your sent messages with " + about + ", " + draft.dateRangeLabel + ".";
        auto d = document(s, std::move(id), person ? insight.title + " · " + person->name : insight.title, body,
                          syncedAt, std::move(tags));
        d.preview = insight.summary;
        d.subtitle = draft.dateRangeLabel;
        s.documents.push_back(std::move(d));
    }
    if (s.documents.empty()) return std::nullopt;
    s.recordCount = s.documentCount = static_cast<int>(s.documents.size());
    s.summary = "Insights you approved from your own sent messages. They stay on this device.";
    return s;
}

std::string LocalDataVaultBuilder::slug(std::string_view text) {
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    value.toLower(icu::Locale::getRoot());
    std::string out;
    icu::UnicodeString piece;
    auto flush = [&] {
        if (piece.isEmpty()) return;
        if (!out.empty()) out += "-";
        piece.toUTF8String(out);
        piece.remove();
    };
    for (int32_t i = 0; i < value.length();) {
        UChar32 c = value.char32At(i);
        if (U_MASK(u_charType(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) piece.append(c);
        else flush();
        i += U16_LENGTH(c);
    }
    flush();
    return out;
}

std::vector<std::string> LocalDataVaultBuilder::relationshipGoals(const std::vector<std::string>& relationshipTerms) {
    std::vector<std::string> goals;
    for (const auto& term : relationshipTerms) {
        if (term == "SHORT_TERM") goals.emplace_back("lighter connection");
        else if (term == "LONG_TERM") goals.emplace_back("long-term connection");
    }
    return goals;
}

}  // namespace velmora::vault

#include "relationships/interaction_sources.h"

#include <algorithm>
#include <map>
#include <set>

namespace velmora::relationships {

using K = vault::LocalDataVaultSourceKind;
using P = records::ConnectionProvider;
using C = RelationshipInteractionChannel;

bool RelationshipInteractionSourceBuilder::isRelationshipEvidence(const vault::LocalDataVaultDocument& d) {
    switch (d.sourceKind) {
        case K::localChatGPT:
        case K::relationshipReplay:
        case K::calendar:
        case K::reminders:
        case K::mail:
        case K::discord:
        case K::memories:
        case K::threads: return true;
        case K::connectedApp: {
            if (d.provider && (*d.provider == P::twitter || *d.provider == P::googleCalendar || *d.provider == P::tazelCalls)) {
                return true;
            }
            const std::string title = text::lowercased(d.sourceTitle);
            return title.find("instagram") != std::string::npos || title == "x" || title.find("twitter") != std::string::npos;
        }
        default: return false;
    }
}

RelationshipInteractionChannel RelationshipInteractionSourceBuilder::channel(const vault::LocalDataVaultDocument& d) {
    if (d.sourceKind == K::relationshipReplay) return C::messages;
    if (d.sourceKind == K::calendar) return C::calendar;
    if (d.sourceKind == K::discord) return C::discord;
    if (d.provider == P::googleCalendar) return C::calendar;
    if (d.sourceKind == K::mail) return C::email;
    if (d.provider == P::twitter) return C::x;
    if (d.provider == P::photos) return C::photos;
    if (d.sourceKind == K::threads || d.sourceKind == K::memories || d.sourceKind == K::localChatGPT) return C::tolva;
    const std::string joined =
        text::lowercased(d.sourceTitle + " " + (d.provider ? std::string(label(*d.provider)) : std::string()));
    if (joined.find("instagram") != std::string::npos) return C::instagram;
    if (joined.find("twitter") != std::string::npos) return C::x;
    return C::other;
}

std::vector<RelationshipInteractionSourceSummary> RelationshipInteractionSourceBuilder::build(
    const std::vector<vault::LocalDataVaultDocument>& documents, int sentMessageCount, int linkedPhotoCount,
    int tolvaMentionCount) {
    std::map<C, RelationshipInteractionSourceSummary> rows;
    auto row = [&](C channel) -> RelationshipInteractionSourceSummary& {
        auto [it, inserted] = rows.try_emplace(channel);
        if (inserted) it->second.channel = channel;
        return it->second;
    };
    for (const auto& d : documents) {
        if (d.sourceKind != K::contacts && !isRelationshipEvidence(d)) continue;
        auto& r = row(channel(d));
        r.referenceCount += 1;
        if (d.updatedAt && (!r.latestAt || *r.latestAt < *d.updatedAt)) r.latestAt = d.updatedAt;
        const std::string highlight = compact(d.preview, 180);
        const bool repeated = std::any_of(r.highlights.begin(), r.highlights.end(),
                                          [&](const std::string& h) { return text::lowercased(h) == text::lowercased(highlight); });
        if (!highlight.empty() && !repeated && r.highlights.size() < 3) r.highlights.push_back(highlight);
        if (d.isLocalOnly()) {
            r.includesLocalContext = true;
        } else {
            r.includesVelmoraContext = true;
        }
    }
    const std::pair<C, int> outside[] = {{C::messages, sentMessageCount}, {C::photos, linkedPhotoCount}, {C::tolva, tolvaMentionCount}};
    for (const auto& [channel, count] : outside) {
        if (count < 1) continue;
        auto& r = row(channel);
        r.referenceCount = std::max(r.referenceCount, count);
        r.includesLocalContext = true;
    }
    std::vector<RelationshipInteractionSourceSummary> out;
    for (auto& [channel, r] : rows) out.push_back(std::move(r));
    sortInteractionSummaries(out);
    return out;
}

std::vector<RelationshipRememberedMoment> RelationshipKeepsakeBuilder::moments(
    const std::vector<vault::LocalDataVaultDocument>& documents, int limit) {
    const auto cap = static_cast<std::size_t>(std::min(std::max(limit, 0), 8));
    std::vector<RelationshipRememberedMoment> out;
    if (cap == 0) return out;
    auto sorted = documents;
    sortNewestFirst(sorted);
    std::set<std::string> taken;
    for (const auto& d : sorted) {
        std::string source;
        if (d.sourceKind == K::calendar || (d.sourceKind == K::connectedApp && d.provider == P::googleCalendar)) {
            source = "Calendar plan";
        } else if (d.sourceKind == K::memories) {
            source = "Velmora memory \u00b7 reviewable";
        } else {
            continue;
        }
        const std::string trimmedText = text::trimmed(d.preview);
        if (text::characterCount(trimmedText) < 12) continue;
        if (!taken.insert(text::lowercased(trimmedText)).second) continue;
        out.push_back({d.id, d.title, text::prefixCharacters(trimmedText, 280), source, d.updatedAt, d.isLocalOnly()});
        if (out.size() == cap) break;
    }
    return out;
}

}  // namespace velmora::relationships

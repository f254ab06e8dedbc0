#include "relationships/value_rules.h"

#include <algorithm>

namespace velmora::relationships {

std::string RelationshipInteractionSourceSummary::id() const { return std::string(records::rawValue(channel)); }

std::string RelationshipInteractionSourceSummary::countLabel() const {
    const std::string n = std::to_string(referenceCount);
    if (channel == RelationshipInteractionChannel::messages) return n + " sent";
    if (channel == RelationshipInteractionChannel::photos) return n + " linked";
    return n + " reference" + text::pluralS(referenceCount);
}

std::optional<RelationshipPortraitSource> preferredPortrait(bool prefersVelmora,
                                                            const std::set<RelationshipPortraitSource>& available) {
    using P = RelationshipPortraitSource;
    const std::vector<P> order = prefersVelmora ? std::vector<P>{P::velmora, P::photos, P::contacts}
                                                : std::vector<P>{P::photos, P::contacts, P::velmora};
    for (const P source : order) {
        if (available.count(source)) return source;
    }
    return std::nullopt;
}

namespace {
Date dateOrDistantPast(const std::optional<Date>& date) { return date.value_or(Date::min()); }
}  // namespace

bool discoveredBefore(const RelationshipConnectionDiscoveryCandidate& a, const RelationshipConnectionDiscoveryCandidate& b) {
    auto kinds = [](const RelationshipConnectionDiscoveryCandidate& c) {
        std::set<vault::LocalDataVaultSourceKind> out;
        for (const auto& d : c.referenceDocuments) out.insert(d.sourceKind);
        return out.size();
    };
    auto firstDate = [](const RelationshipConnectionDiscoveryCandidate& c) {
        return c.referenceDocuments.empty() ? Date::min() : dateOrDistantPast(c.referenceDocuments.front().updatedAt);
    };
    const auto ka = kinds(a), kb = kinds(b);
    if (ka != kb) return ka > kb;
    if (a.referenceDocuments.size() != b.referenceDocuments.size()) {
        return a.referenceDocuments.size() > b.referenceDocuments.size();
    }
    const Date da = firstDate(a), db = firstDate(b);
    if (da != db) return da > db;
    return text::compareIgnoringCase(a.name, b.name) < 0;
}

void sortDiscoveredPeople(std::vector<RelationshipConnectionDiscoveryCandidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(), discoveredBefore);
}

void sortInteractionSummaries(std::vector<RelationshipInteractionSourceSummary>& summaries) {
    std::stable_sort(summaries.begin(), summaries.end(), [](const auto& a, const auto& b) {
        if (a.channel != b.channel) return a.channel < b.channel;
        return dateOrDistantPast(a.latestAt) > dateOrDistantPast(b.latestAt);
    });
}

namespace {
bool newer(const vault::LocalDataVaultDocument& a, const vault::LocalDataVaultDocument& b) {
    return dateOrDistantPast(a.updatedAt) > dateOrDistantPast(b.updatedAt);
}
}  // namespace

void sortNewestFirst(std::vector<vault::LocalDataVaultDocument>& documents) {
    std::stable_sort(documents.begin(), documents.end(), newer);
}

void sortNewestFirst(std::vector<const vault::LocalDataVaultDocument*>& documents) {
    std::stable_sort(documents.begin(), documents.end(), [](const auto* a, const auto* b) { return newer(*a, *b); });
}

}  // namespace velmora::relationships

#pragma once
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "relationships/replay_records.h"
#include "vault/local_data_vault_document.h"

namespace velmora::relationships {

// Declaration order is the order of interaction summaries.
enum class RelationshipInteractionChannel { messages, discord, x, photos, instagram, calendar, email, tolva, other };

// One person's interactions on one channel.
struct RelationshipInteractionSourceSummary {
    RelationshipInteractionChannel channel = RelationshipInteractionChannel::other;
    int referenceCount = 0;
    std::optional<Date> latestAt;
    std::vector<std::string> highlights;
    bool includesLocalContext = false;
    bool includesVelmoraContext = false;

    bool operator==(const RelationshipInteractionSourceSummary&) const = default;
    std::string id() const;
    // "12 sent", "1 linked", "1 reference", "3 references".
    std::string countLabel() const;
};

enum class RelationshipPortraitSource { photos, contacts, velmora };

// The portrait to show: velmora, photos, contacts when the person prefers the account
// picture, else photos, contacts, velmora; none when nothing is available.
std::optional<RelationshipPortraitSource> preferredPortrait(bool prefersVelmora,
                                                            const std::set<RelationshipPortraitSource>& available);

// One person discovered in vault documents.
struct RelationshipConnectionDiscoveryCandidate {
    std::string id;
    std::string name;
    std::vector<std::string> aliases;
    std::vector<vault::LocalDataVaultDocument> referenceDocuments;
    RelationshipRoleSuggestion roleSuggestion;

    bool operator==(const RelationshipConnectionDiscoveryCandidate&) const = default;
};

// One remembered moment of a person.
struct RelationshipRememberedMoment {
    std::string id;
    std::string title;
    std::string text;
    std::string source;
    std::optional<Date> date;
    bool isLocal = false;

    bool operator==(const RelationshipRememberedMoment&) const = default;
};

// Stable sort of discovered people: more distinct source kinds, more references, newer first
// reference, then name ignoring case.
void sortDiscoveredPeople(std::vector<RelationshipConnectionDiscoveryCandidate>& candidates);
// The order sortDiscoveredPeople sorts by; it reads neither the id nor the role suggestion.
bool discoveredBefore(const RelationshipConnectionDiscoveryCandidate& a, const RelationshipConnectionDiscoveryCandidate& b);
// Stable sort of summaries: channel order, then newer latestAt.
void sortInteractionSummaries(std::vector<RelationshipInteractionSourceSummary>& summaries);

// Newest updatedAt first, undated last, equal dates in their given order.
void sortNewestFirst(std::vector<vault::LocalDataVaultDocument>& documents);
void sortNewestFirst(std::vector<const vault::LocalDataVaultDocument*>& documents);

}  // namespace velmora::relationships

template <>
struct velmora::records::EnumTable<velmora::relationships::RelationshipInteractionChannel> {
    using C = velmora::relationships::RelationshipInteractionChannel;
    static constexpr std::array<std::pair<C, std::string_view>, 9> cases{{{C::messages, "messages"},
                                                                          {C::discord, "discord"},
                                                                          {C::x, "x"},
                                                                          {C::photos, "photos"},
                                                                          {C::instagram, "instagram"},
                                                                          {C::calendar, "calendar"},
                                                                          {C::email, "email"},
                                                                          {C::tolva, "tolva"},
                                                                          {C::other, "other"}}};
};

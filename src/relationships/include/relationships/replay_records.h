#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "relationships/relationship_person.h"

namespace velmora::relationships {

enum class RelationshipReplayWindow { ninetyDays, oneYear, allTime };
enum class RelationshipReplayInsightKind { care, planning, affection, repair, play, depth, momentum };

// "90 days", "1 year", "All time".
std::string displayLabel(RelationshipReplayWindow window);
// The earliest date a message may have to be analysed, from now (Gregorian calendar,
// wall-clock time kept); none for allTime.
std::optional<Date> cutoffDate(RelationshipReplayWindow window, Date now);

struct RelationshipReplayInsight {
    std::string id;
    RelationshipReplayInsightKind kind = RelationshipReplayInsightKind::care;
    std::string title;
    std::string summary;
    double confidence = 0;
    int evidenceCount = 0;

    bool operator==(const RelationshipReplayInsight&) const = default;
    static RelationshipReplayInsight fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

struct RelationshipRoleSignalSummary {
    int breakupCueCount = 0;
    int familyCueCount = 0;
    int friendshipCueCount = 0;
    int affectionCueCount = 0;
    int planningCueCount = 0;
    int repairCueCount = 0;

    bool operator==(const RelationshipRoleSignalSummary&) const = default;
};

struct RelationshipReplayDraft {
    std::string id;  // UUID
    std::int64_t conversationID = 0;
    std::string localConversationTitle;
    RelationshipReplayWindow window = RelationshipReplayWindow::ninetyDays;
    Date generatedAt{};
    std::optional<Date> firstMessageAt;
    std::optional<Date> lastMessageAt;
    int totalMessageCount = 0;
    int analyzedSentMessageCount = 0;
    std::vector<RelationshipReplayInsight> insights;
    RelationshipRoleSignalSummary relationshipSignals;

    bool operator==(const RelationshipReplayDraft&) const = default;
    // The analysed range in the user's locale ("Mar 3 – Jun 9, 2024"), or the window's
    // label when either date is missing.
    std::string dateRangeLabel() const;
};

struct RelationshipRoleSuggestion {
    RelationshipRole role = RelationshipRole::unconfirmed;
    double confidence = 0;
    std::vector<std::string> reasons;

    bool operator==(const RelationshipRoleSuggestion&) const = default;
};

// One reviewable person of a people map; identified by draft.conversationID.
struct RelationshipPeopleMapCandidate {
    RelationshipReplayDraft draft;
    std::string name;
    std::vector<std::string> aliases;
    std::set<std::string> selectedInsightIDs;
    RelationshipRole selectedRelationshipRole = RelationshipRole::unconfirmed;
    RelationshipRoleSuggestion relationshipRoleSuggestion;
    bool isIncluded = true;
    std::string activityLabel;
    double importanceScore = 0;
    int localContextMatchCount = 0;
    std::vector<std::string> localContextSourceTitles;

    bool operator==(const RelationshipPeopleMapCandidate&) const = default;
    std::int64_t id() const { return draft.conversationID; }
};

// A tentative person name from the user's local chats; identified by its lower-cased name.
struct RelationshipMentionCandidate {
    std::string name;
    int mentionCount = 0;
    std::vector<std::string> userMentions;
    Date updatedAt{};

    bool operator==(const RelationshipMentionCandidate&) const = default;
    std::string id() const { return text::lowercased(name); }
};

// A photo reading awaiting review.
struct RelationshipVisionDraft {
    std::string id;
    std::string personID;
    std::string personName;
    std::string photoAssetIdentifier;
    std::string observation;
    std::string modelDisplayName;
    Date createdAt{};

    bool operator==(const RelationshipVisionDraft&) const = default;
};

struct RelationshipReplayBatchResult {
    std::vector<RelationshipReplayDraft> drafts;
    int skippedCount = 0;

    bool operator==(const RelationshipReplayBatchResult&) const = default;
};

struct RelationshipReplayAnalysisRequest {
    std::string id;  // UUID
    std::int64_t conversationID = 0;

    bool operator==(const RelationshipReplayAnalysisRequest&) const = default;
    // Only the request still active for the still selected conversation may apply its result.
    bool canApply(const std::optional<RelationshipReplayAnalysisRequest>& activeRequest,
                  std::optional<std::int64_t> selectedConversationID) const {
        return activeRequest && *activeRequest == *this && selectedConversationID &&
               *selectedConversationID == conversationID;
    }
};

}  // namespace velmora::relationships

template <>
struct velmora::records::EnumTable<velmora::relationships::RelationshipReplayWindow> {
    using W = velmora::relationships::RelationshipReplayWindow;
    static constexpr std::array<std::pair<W, std::string_view>, 3> cases{
        {{W::ninetyDays, "ninetyDays"}, {W::oneYear, "oneYear"}, {W::allTime, "allTime"}}};
};
template <>
struct velmora::records::EnumTable<velmora::relationships::RelationshipReplayInsightKind> {
    using K = velmora::relationships::RelationshipReplayInsightKind;
    static constexpr std::array<std::pair<K, std::string_view>, 7> cases{{{K::care, "care"},
                                                                          {K::planning, "planning"},
                                                                          {K::affection, "affection"},
                                                                          {K::repair, "repair"},
                                                                          {K::play, "play"},
                                                                          {K::depth, "depth"},
                                                                          {K::momentum, "momentum"}}};
};

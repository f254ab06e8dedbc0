#pragma once
#include <vector>

#include "relationships/value_rules.h"

namespace velmora::relationships {

// One person's interactions condensed into one row per channel.
class RelationshipInteractionSourceBuilder {
public:
    static std::vector<RelationshipInteractionSourceSummary> build(const std::vector<vault::LocalDataVaultDocument>& documents,
                                                                  int sentMessageCount, int linkedPhotoCount,
                                                                  int tolvaMentionCount);
    static std::string compact(std::string_view text, std::size_t limit) { return text::compact(text, limit); }
    // Whether a connected-app document names a channel people talk on (or the document's
    // kind is one that does).
    static bool isRelationshipEvidence(const vault::LocalDataVaultDocument& document);
    static RelationshipInteractionChannel channel(const vault::LocalDataVaultDocument& document);
};

// The few calendar plans and memories worth showing as remembered moments, newest first.
class RelationshipKeepsakeBuilder {
public:
    static std::vector<RelationshipRememberedMoment> moments(const std::vector<vault::LocalDataVaultDocument>& documents,
                                                             int limit);
};

}  // namespace velmora::relationships

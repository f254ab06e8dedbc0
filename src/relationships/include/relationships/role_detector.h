#pragma once
#include <optional>
#include <string>
#include <vector>

#include "relationships/replay_records.h"

namespace velmora::relationships {

// Suggests what a Messages partner is to the user: a role already set, the words of the
// name, what the user told Tolva, then the cue counts of the replay draft.
class RelationshipRoleDetector {
public:
    static RelationshipRoleSuggestion suggestion(const RelationshipReplayDraft& draft, std::string_view name,
                                                 const std::vector<std::string>& aliases,
                                                 const std::vector<std::string>& userMentions,
                                                 const std::optional<RelationshipPerson>& existingPerson);
};

}  // namespace velmora::relationships

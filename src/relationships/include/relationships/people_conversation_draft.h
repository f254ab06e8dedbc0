#pragma once
#include <set>
#include <string>
#include <vector>

#include "relationships/relationship_person.h"

namespace velmora::relationships {

enum class PeopleConversationIntent { reachOut, makeTime, reflect };

// The opening sentence of an intent for a name, the name inserted as given.
std::string opening(PeopleConversationIntent intent, std::string_view name);

// The day in the user's locale, abbreviated, without the time ("Mar 5, 2024").
std::string abbreviatedDay(Date date);

class PeopleConversationDraft {
public:
    // The trimmed opening, then up to three of the selected keepsakes in stored order, each
    // under a "[label · date]" line. Dates in the user's locale ("Mar 5, 2024").
    static std::string text(std::string_view opening, const std::vector<RelationshipKeepsake>& keepsakes,
                            const std::set<std::string>& selectedIDs);
};

}  // namespace velmora::relationships

template <>
struct velmora::records::EnumTable<velmora::relationships::PeopleConversationIntent> {
    using I = velmora::relationships::PeopleConversationIntent;
    static constexpr std::array<std::pair<I, std::string_view>, 3> cases{
        {{I::reachOut, "reachOut"}, {I::makeTime, "makeTime"}, {I::reflect, "reflect"}}};
};

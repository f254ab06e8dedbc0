#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/people/people_projection.h"

// The people screen's groupings, orderings and texts over the projected people.
namespace velmora::app::people {

// The directory's groups in declaration order.
enum class ConnectionGroup { romantic, friends, coworkers, family, needsReview };
inline constexpr std::array<ConnectionGroup, 5> kAllConnectionGroups = {
    ConnectionGroup::romantic, ConnectionGroup::friends, ConnectionGroup::coworkers, ConnectionGroup::family,
    ConnectionGroup::needsReview};

std::string_view rawValue(ConnectionGroup group);
std::optional<ConnectionGroup> connectionGroupFromRawValue(std::string_view raw);
std::string_view title(ConnectionGroup group);
std::string_view systemImage(ConnectionGroup group);
// "#rrggbb" of the group's colour.
std::string colorHex(ConnectionGroup group);
// The group a role belongs to; every role belongs to exactly one.
ConnectionGroup group(RelationshipRole role);

// The group's members among people: confirmed roles first, then more evidence, then by
// name ignoring case; otherwise in projection order.
std::vector<const RelationshipMatrixPerson*> peopleIn(ConnectionGroup group,
                                                      const std::vector<RelationshipMatrixPerson>& people);
// The groups with at least one member, in declaration order.
std::vector<ConnectionGroup> visibleRelationshipGroups(const std::vector<RelationshipMatrixPerson>& people);

// "Friend", "Possible friend", "Relationship to review".
std::string roleLabel(RelationshipRole role, bool isRoleConfirmed);
// Under a canvas node: the label in lower case, or "to review".
std::string nodeCaption(RelationshipRole role, bool isRoleConfirmed);
// The first character of each of the first two words, upper-cased; "?" without words.
std::string initials(std::string_view name);
// "#rrggbb" of an sRGB colour with components in 0...1.
std::string colorHex(double red, double green, double blue);
// "#rrggbb" of the people palette at index (0...5).
std::string paletteHex(int index);

// What the people area shows: "loading", "directory" or "empty".
std::string peopleArea(bool isPreparingProjection, bool hasPeople);
std::string canvasCaption(bool isPreparingProjection);
std::string heroButtonTitle(bool hasPeople);

// The canvas: at most five nodes around the centre; positions as fractions of the canvas.
inline constexpr std::size_t kMaximumCanvasNodes = 5;
// Node index of count nodes on a canvas of this size, in the canvas's units.
std::pair<double, double> nodePoint(int index, int count, double width, double height);

}  // namespace velmora::app::people

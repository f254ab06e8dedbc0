#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/people/people_screen_rules.h"

namespace velmora::app::people {

namespace {

using R = RelationshipRole;

struct GroupRow {
    ConnectionGroup group;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    double red, green, blue;
};

constexpr std::array<GroupRow, 5> kGroups = {{
    {ConnectionGroup::romantic, "romantic", "Romantic", "heart.fill", 0.914, 0.341, 0.51},
    {ConnectionGroup::friends, "friends", "Friends", "person.2.fill", 0.29, 0.64, 0.51},
    {ConnectionGroup::coworkers, "coworkers", "Coworkers", "briefcase.fill", 0.48, 0.39, 0.78},
    {ConnectionGroup::family, "family", "Family", "house.and.flag.fill", 0.26, 0.56, 0.75},
    {ConnectionGroup::needsReview, "needsReview", "People to review", "person.crop.circle.badge.questionmark", 0.47, 0.42, 0.61},
}};

const GroupRow& row(ConnectionGroup group) { return kGroups[static_cast<std::size_t>(group)]; }


// sRGB of the people palette; the first is the theme's accent.
constexpr std::array<std::array<double, 3>, 6> kPalette = {{
    {0.914, 0.341, 0.51},
    {0.48, 0.35, 0.86},
    {0.20, 0.56, 0.72},
    {0.89, 0.48, 0.22},
    {0.30, 0.66, 0.52},
    {0.74, 0.31, 0.59},
}};

// The node layout rows by count (0 to 7 and more).
const std::vector<std::vector<std::pair<double, double>>> kNodeRows = {
    {},
    {{0.20, 0.50}},
    {{0.20, 0.34}, {0.80, 0.66}},
    {{0.18, 0.27}, {0.82, 0.30}, {0.22, 0.76}},
    {{0.16, 0.26}, {0.84, 0.28}, {0.18, 0.77}, {0.82, 0.75}},
    {{0.15, 0.25}, {0.84, 0.24}, {0.14, 0.72}, {0.84, 0.74}, {0.51, 0.88}},
    {{0.14, 0.25}, {0.85, 0.24}, {0.13, 0.72}, {0.86, 0.73}, {0.35, 0.88}, {0.66, 0.88}},
    {{0.13, 0.24}, {0.86, 0.23}, {0.12, 0.70}, {0.87, 0.71}, {0.33, 0.87}, {0.68, 0.87}, {0.51, 0.15}},
};

}  // namespace

std::string colorHex(double red, double green, double blue) {
    const auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", byte(red), byte(green), byte(blue));
    return out;
}

std::string_view rawValue(ConnectionGroup group) { return row(group).raw; }

std::optional<ConnectionGroup> connectionGroupFromRawValue(std::string_view raw) {
    for (const auto& item : kGroups) {
        if (item.raw == raw) return item.group;
    }
    return std::nullopt;
}

std::string_view title(ConnectionGroup group) { return row(group).title; }
std::string_view systemImage(ConnectionGroup group) { return row(group).symbol; }
std::string colorHex(ConnectionGroup group) { return colorHex(row(group).red, row(group).green, row(group).blue); }

ConnectionGroup group(RelationshipRole role) {
    switch (role) {
        case R::pastRomantic:
        case R::currentRomantic: return ConnectionGroup::romantic;
        case R::friend_: return ConnectionGroup::friends;
        case R::coworker: return ConnectionGroup::coworkers;
        case R::family: return ConnectionGroup::family;
        case R::unconfirmed:
        case R::other: break;
    }
    return ConnectionGroup::needsReview;
}

std::vector<const RelationshipMatrixPerson*> peopleIn(ConnectionGroup wanted,
                                                      const std::vector<RelationshipMatrixPerson>& people) {
    std::vector<const RelationshipMatrixPerson*> out;
    for (const auto& person : people) {
        if (group(person.relationshipRole) == wanted) out.push_back(&person);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto* a, const auto* b) {
        if (a->isRoleConfirmed != b->isRoleConfirmed) return a->isRoleConfirmed;
        if (a->evidenceCount != b->evidenceCount) return a->evidenceCount > b->evidenceCount;
        return relationships::text::compareIgnoringCase(a->name, b->name) < 0;
    });
    return out;
}

std::vector<ConnectionGroup> visibleRelationshipGroups(const std::vector<RelationshipMatrixPerson>& people) {
    std::vector<ConnectionGroup> out;
    for (const auto candidate : kAllConnectionGroups) {
        if (std::any_of(people.begin(), people.end(),
                        [&](const auto& person) { return group(person.relationshipRole) == candidate; })) {
            out.push_back(candidate);
        }
    }
    return out;
}

std::string roleLabel(RelationshipRole role, bool isRoleConfirmed) {
    std::string label;
    switch (role) {
        case R::unconfirmed: return "Relationship to review";
        case R::pastRomantic: label = "Ex"; break;
        case R::currentRomantic: label = "Romantic"; break;
        case R::family: label = "Family"; break;
        case R::friend_: label = "Friend"; break;
        case R::coworker: label = "Coworker"; break;
        case R::other: label = "Other"; break;
    }
    return isRoleConfirmed ? label : "Possible " + relationships::text::lowercased(label);
}

std::string nodeCaption(RelationshipRole role, bool isRoleConfirmed) {
    if (role == R::unconfirmed) return "to review";
    return relationships::text::lowercased(roleLabel(role, isRoleConfirmed));
}

std::string initials(std::string_view name) {
    // Any white space (U+3000 between a Japanese family and given name, no-break and em spaces),
    // not only ASCII's.
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words =
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).split(separators, Qt::SkipEmptyParts);
    if (words.isEmpty()) return "?";
    std::string out;
    for (qsizetype i = 0; i < std::min<qsizetype>(words.size(), 2); ++i) {
        out += relationships::text::prefixCharacters(words[i].toStdString(), 1);
    }
    return QString::fromStdString(out).toUpper().toStdString();
}

std::string paletteHex(int index) {
    const auto& c = kPalette[static_cast<std::size_t>(std::clamp(index, 0, 5))];
    return colorHex(c[0], c[1], c[2]);
}

std::string peopleArea(bool isPreparingProjection, bool hasPeople) {
    if (isPreparingProjection && !hasPeople) return "loading";
    return hasPeople ? "directory" : "empty";
}

std::string canvasCaption(bool isPreparingProjection) {
    return isPreparingProjection ? "Gathering the threads\xE2\x80\xA6" : "Your constellation begins with one person";
}

std::string heroButtonTitle(bool hasPeople) {
    return hasPeople ? "Choose what Tolva can use" : "Start with one source";
}

std::pair<double, double> nodePoint(int index, int count, double width, double height) {
    const auto& points = kNodeRows[static_cast<std::size_t>(std::clamp(count, 0, 7))];
    if (points.empty()) return {0.5 * width, 0.5 * height};
    const auto& unit = points[std::min(static_cast<std::size_t>(std::max(index, 0)), points.size() - 1)];
    return {unit.first * width, unit.second * height};
}

}  // namespace velmora::app::people

// The people screen's groups, orders, captions and canvas layout.
#include <gtest/gtest.h>

#include "app/people/people_screen_rules.h"

namespace velmora::app::people {
namespace {

using R = RelationshipRole;
using G = ConnectionGroup;

RelationshipMatrixPerson member(std::string id, std::string name, R role, bool confirmed, int evidence = 0) {
    RelationshipMatrixPerson p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.relationshipRole = role;
    p.isRoleConfirmed = confirmed;
    p.evidenceCount = evidence;
    return p;
}

std::vector<std::string> ids(const std::vector<const RelationshipMatrixPerson*>& people) {
    std::vector<std::string> out;
    for (const auto* p : people) out.push_back(p->id);
    return out;
}

TEST(PeopleScreenRules, EveryRoleBelongsToOneGroup) {
    struct Case {
        R role;
        G group;
    };
    for (const auto& [role, expected] : std::vector<Case>{{R::pastRomantic, G::romantic},
                                                          {R::currentRomantic, G::romantic},
                                                          {R::friend_, G::friends},
                                                          {R::coworker, G::coworkers},
                                                          {R::family, G::family},
                                                          {R::unconfirmed, G::needsReview},
                                                          {R::other, G::needsReview}}) {
        EXPECT_EQ(group(role), expected) << records::rawValue(role);
    }
    EXPECT_EQ(title(G::needsReview), "People to review");
    EXPECT_EQ(systemImage(G::family), "house.and.flag.fill");
    EXPECT_EQ(colorHex(G::romantic), "#e95782");
    EXPECT_EQ(colorHex(G::friends), "#4aa382");
    EXPECT_EQ(connectionGroupFromRawValue("coworkers"), G::coworkers);
    EXPECT_FALSE(connectionGroupFromRawValue("Coworkers"));
}

TEST(PeopleScreenRules, GroupOrderConfirmedThenEvidenceThenName) {
    const std::vector<RelationshipMatrixPerson> people = {
        member("suggested", "Aaron", R::friend_, false, 99),
        member("b", "Bea", R::friend_, true, 2),
        member("a-lower", "abel", R::friend_, true, 2),
        member("big", "Zoe", R::friend_, true, 7),
        member("twin1", "Cy", R::friend_, true, 2),
        member("twin2", "Cy", R::friend_, true, 2),
        member("other", "Olga", R::other, true),
        member("review", "Rae", R::unconfirmed, false),
        member("fam", "Fay", R::family, true),
    };
    EXPECT_EQ(ids(peopleIn(G::friends, people)),
              (std::vector<std::string>{"big", "a-lower", "b", "twin1", "twin2", "suggested"}));
    // A confirmed "other" is listed for review, not in a group of its own.
    EXPECT_EQ(ids(peopleIn(G::needsReview, people)), (std::vector<std::string>{"other", "review"}));
    EXPECT_EQ(visibleRelationshipGroups(people), (std::vector<G>{G::friends, G::family, G::needsReview}));
    EXPECT_EQ(visibleRelationshipGroups({member("f", "F", R::family, false), member("u", "U", R::unconfirmed, false)}),
              (std::vector<G>{G::family, G::needsReview}));
    EXPECT_TRUE(visibleRelationshipGroups({}).empty());
}

TEST(PeopleScreenRules, RoleLabelsAndNodeCaptions) {
    struct Case {
        R role;
        bool confirmed;
        std::string label;
        std::string caption;
    };
    for (const auto& [role, confirmed, label, caption] : std::vector<Case>{
             {R::pastRomantic, true, "Ex", "ex"},
             {R::currentRomantic, false, "Possible romantic", "possible romantic"},
             {R::family, true, "Family", "family"},
             {R::friend_, false, "Possible friend", "possible friend"},
             {R::coworker, true, "Coworker", "coworker"},
             {R::other, false, "Possible other", "possible other"},
             {R::unconfirmed, true, "Relationship to review", "to review"},
             {R::unconfirmed, false, "Relationship to review", "to review"}}) {
        EXPECT_EQ(roleLabel(role, confirmed), label);
        EXPECT_EQ(nodeCaption(role, confirmed), caption);
    }
}

TEST(PeopleScreenRules, InitialsOfNamesInSeveralScripts) {
    struct Case {
        std::string name;
        std::string initials;
    };
    for (const auto& [name, expected] : std::vector<Case>{{"Ana María López", "AM"},
                                                          {"  sam  ", "S"},
                                                          {"lee,jordan", "LJ"},
                                                          {"élodie durand", "ÉD"},
                                                          {"李 小龙", "李小"},
                                                          {"ольга петрова", "ОП"},
                                                          // Any white space separates: the ideographic
                                                          // space, no-break and em spaces, a tab.
                                                          {"山田\u3000太郎", "山太"},
                                                          {"Ana\u00A0Lima", "AL"},
                                                          {"Ana\u2003Lima", "AL"},
                                                          {"Ana\u202FLima", "AL"},
                                                          {"Ana\tLima", "AL"},
                                                          {"\u3000\u00A0", "?"},
                                                          {"", "?"},
                                                          {" , ", "?"}}) {
        EXPECT_EQ(initials(name), expected) << name;
    }
}

TEST(PeopleScreenRules, CanvasNodePointsAndScreenTexts) {
    struct Case {
        int index, count;
        double x, y;
    };
    for (const auto& [index, count, x, y] : std::vector<Case>{{9, 3, 88, 228},
                                                              {0, 0, 200, 150},
                                                              {0, 1, 80, 150},
                                                              {4, 5, 204, 264},
                                                              {0, -2, 200, 150},
                                                              {6, 40, 204, 45}}) {
        const auto [px, py] = nodePoint(index, count, 400, 300);
        EXPECT_NEAR(px, x, 1e-9) << index << "/" << count;
        EXPECT_NEAR(py, y, 1e-9) << index << "/" << count;
    }
    EXPECT_EQ(peopleArea(true, false), "loading");
    EXPECT_EQ(peopleArea(true, true), "directory");  // a pending refresh keeps the people shown
    EXPECT_EQ(peopleArea(false, false), "empty");
    EXPECT_EQ(canvasCaption(true), "Gathering the threads…");
    EXPECT_EQ(canvasCaption(false), "Your constellation begins with one person");
    EXPECT_EQ(heroButtonTitle(false), "Start with one source");
    EXPECT_EQ(heroButtonTitle(true), "Choose what Tolva can use");
    EXPECT_EQ(paletteHex(0), "#e95782");
    EXPECT_EQ(paletteHex(5), "#bd4f96");
}

}  // namespace
}  // namespace velmora::app::people

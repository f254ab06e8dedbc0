#include <gtest/gtest.h>

#include "relationship_fixtures.h"
#include "relationships/relationship_person.h"

namespace velmora::relationships::test {
namespace {

TEST(RelationshipPerson, InitializerNormalises) {
    const auto p = RelationshipPerson::make("p1", "  Sam ", {" sam", "S", "Samuel", "samuel ", "Sammy"}, 7,
                                            {" a ", "a", "", "b"}, std::nullopt, false,
                                            std::vector<RelationshipKeepsake>(30), RelationshipRole::unconfirmed,
                                            day(1), day(0), day(2));
    EXPECT_EQ(p.name, "Sam");
    EXPECT_EQ(p.aliases, (std::vector<std::string>{"Samuel", "Sammy"}));
    EXPECT_EQ(p.photoAssetIdentifiers, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(p.keepsakes.size(), 24u);
    EXPECT_FALSE(p.relationshipRoleConfirmedAt);  // dropped for an unconfirmed role
    const auto family = RelationshipPerson::make("p2", "Mo", {}, 1, {}, std::nullopt, false, {},
                                                 RelationshipRole::family, std::nullopt, day(0), day(3));
    EXPECT_EQ(family.relationshipRoleConfirmedAt, day(3));
}

TEST(RelationshipPerson, MatchesWholeWordsOnly) {
    struct Case {
        std::string name;
        std::vector<std::string> aliases;
        std::string text;
        bool expected;
    };
    const std::string longName(10000, 'a');
    const std::vector<Case> table = {
        {"Ann", {}, "Ann's plan", true},
        {"Ann", {}, "see ANN today", true},
        {"Ann", {}, "Annabel", false},
        {"Ann", {}, "Ann2", false},
        {"Ann", {}, "JoAnn", false},
        {"Sam", {}, "sam!", true},
        {"Sam", {}, "(Sam)", true},
        {"Sam", {}, "Samuel", false},
        {"Zed", {"J.R."}, "ask J.R. now", true},
        {"Zed", {"J.R."}, "ask JxR now", false},
        {"Zoë", {}, "with ZOË later", true},
        {"Zoë", {}, "Zoëlle", false},
        // Names are literals: pattern syntax in a name matches only itself.
        {"a.*b", {}, "a then b", false},
        {"a.*b", {}, "say a.*b", true},
        {"x\\E.*", {}, "anything at all", false},
        {"x\\E.*", {}, "x\\E.*", true},
        {"(?i)", {}, "nothing", false},
        {longName, {}, std::string(9999, 'a'), false},
        {longName, {}, "é " + longName + " é", true},
        {"Ann", {""}, "an empty alias matches nothing", false},
        {"P42", {}, "ask p42!", true},
        {"P42", {}, "xP42 and P420", false},
        {"Ann", {}, "\u00e9Ann and Ann\u00e9", false},
        {"Ann", {}, "caf\u00e9 \u2014Ann\u2014 ok", true},
        {"Kim", {}, "\u212Aim said hi", true},  // KELVIN SIGN folds to k
    };
    for (const auto& c : table) {
        RelationshipPerson p;
        p.name = c.name;
        p.aliases = c.aliases;
        EXPECT_EQ(p.matches(c.text), c.expected) << c.name.substr(0, 20) << " in " << c.text.substr(0, 40);
    }
}

TEST(RelationshipPerson, JSONCodingFollowsTheStoredForm) {
    auto p = RelationshipPerson::make("p1", "Sam", {"Sammy"}, 42, {"img-1"}, std::string("u-9"), true,
                                      {{"k1", "Picnic", "You wrote", day(1)}}, RelationshipRole::friend_, day(2),
                                      day(0), day(3));
    const Json json = p.toJSON();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "aliases", "messagesConversationID",
                                              "photoAssetIdentifiers", "velmoraUserID", "prefersVelmoraPhoto",
                                              "keepsakes", "relationshipRole", "relationshipRoleConfirmedAt",
                                              "createdAt", "updatedAt"}));
    EXPECT_EQ(json["relationshipRole"], "friend");
    EXPECT_EQ(json["createdAt"], "2024-01-01T00:00:00Z");
    EXPECT_EQ(RelationshipPerson::fromJSON(json), p);

    const auto bare = RelationshipPerson::make("p2", "Al", {}, 1, {}, std::nullopt, false, {},
                                               RelationshipRole::unconfirmed, std::nullopt, day(0), day(0));
    const Json bareJSON = bare.toJSON();
    EXPECT_FALSE(bareJSON.contains("photoAssetIdentifiers"));
    EXPECT_FALSE(bareJSON.contains("velmoraUserID"));
    EXPECT_FALSE(bareJSON.contains("relationshipRoleConfirmedAt"));
    EXPECT_TRUE(bareJSON.contains("aliases"));
}

TEST(RelationshipPerson, DecodingKeepsAliasesAndAppliesDefaults) {
    const Json base = Json::parse(R"({"id":"p","name":" Sam ","aliases":["S","S","sam"],"messagesConversationID":3,
        "photoAssetIdentifiers":[" a ","a","","b"],"relationshipRoleConfirmedAt":"2024-01-02T00:00:00Z",
        "createdAt":"2024-01-01T00:00:00Z","updatedAt":"2024-01-01T00:00:00Z"})");
    const auto p = RelationshipPerson::fromJSON(base);
    EXPECT_EQ(p.name, " Sam ");
    EXPECT_EQ(p.aliases, (std::vector<std::string>{"S", "S", "sam"}));
    EXPECT_EQ(p.photoAssetIdentifiers, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(p.relationshipRole, RelationshipRole::unconfirmed);
    EXPECT_FALSE(p.relationshipRoleConfirmedAt);  // ignored with the default role
    EXPECT_FALSE(p.prefersVelmoraPhoto);

    Json friendJSON = base;
    friendJSON.erase("relationshipRoleConfirmedAt");
    friendJSON["relationshipRole"] = "friend";
    EXPECT_FALSE(RelationshipPerson::fromJSON(friendJSON).relationshipRoleConfirmedAt);

    Json keepsakes = base;
    keepsakes["keepsakes"] = Json::array();
    for (int i = 0; i < 30; ++i) {
        keepsakes["keepsakes"].push_back(RelationshipKeepsake{std::to_string(i), "t", "You wrote", day(0)}.toJSON());
    }
    EXPECT_EQ(RelationshipPerson::fromJSON(keepsakes).keepsakes.size(), 24u);

    const std::vector<std::pair<const char*, std::function<void(Json&)>>> broken = {
        {"unknown role", [](Json& j) { j["relationshipRole"] = "boss"; }},
        {"no conversation", [](Json& j) { j.erase("messagesConversationID"); }},
        {"no createdAt", [](Json& j) { j.erase("createdAt"); }},
        {"no updatedAt", [](Json& j) { j.erase("updatedAt"); }},
        {"keepsake without label", [](Json& j) { j["keepsakes"] = Json::parse(R"([{"id":"k","text":"t","occurredAt":"2024-01-01T00:00:00Z"}])"); }},
    };
    for (const auto& [name, breakIt] : broken) {
        Json j = base;
        breakIt(j);
        EXPECT_THROW(RelationshipPerson::fromJSON(j), records::DecodingError) << name;
    }
}

}  // namespace
}  // namespace velmora::relationships::test

#include <gtest/gtest.h>

#include "relationship_fixtures.h"
#include "relationships/connection_discovery.h"

namespace velmora::relationships::test {
namespace {

using SK = vault::LocalDataVaultSourceKind;
using R = RelationshipRole;
using Discovery = RelationshipConnectionDiscoveryBuilder;

// A chat whose identity text is its title followed by the given lines; the title puts a
// phrase at the very start of the text.
vault::LocalDataVaultDocument chat(std::string sourceTitle, std::string title, std::string body = {}) {
    auto d = document("t-" + sourceTitle, SK::threads, std::move(title), "", std::move(body));
    d.sourceTitle = std::move(sourceTitle);
    return d;
}

// A mail whose body ends its searchable text.
vault::LocalDataVaultDocument mail(std::string sourceTitle, std::string body) {
    auto d = document("m-" + sourceTitle, SK::mail, "Note", "", std::move(body));
    d.sourceTitle = std::move(sourceTitle);
    return d;
}

const std::string kPast = "You referred to this person with a past-relationship phrase in ";
const std::string kCurrent = "You referred to this person as a current romantic connection in ";
const std::string kFamily = "You referred to this person with a family relationship in ";
const std::string kFriend = "You referred to this person with a friendship phrase in ";
const std::string kWork = "You referred to this person with a work relationship in ";

TEST(RelationshipRoleSuggestion, PhrasesNamesAndOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<vault::LocalDataVaultDocument> documents;
        R role;
        std::string reason;  // empty: no phrase found
    };
    const std::vector<Case> table = {
        {"phrase at the start of the text", {"Dana"}, {chat("A", "my ex Dana")}, R::pastRomantic, kPast + "A"},
        {"phrase at the end of the text", {"Dana"}, {mail("B", "we met. Dana was my best friend")}, R::friend_,
         kFriend + "B"},
        {"case differs from the name", {"Dana Reyes"}, {mail("C", "MY SISTER dana reyes called")}, R::family,
         kFamily + "C"},
        {"accented name, upper-cased in the text", {"\u00c9lodie"}, {mail("D", "my girlfriend \u00c9LODIE")},
         R::currentRomantic, kCurrent + "D"},
        {"accented name written without its accent", {"\u00c9lodie"}, {mail("E", "my girlfriend Elodie")},
         R::unconfirmed, ""},
        {"accented phrase text is not folded", {"Jos\u00e9"}, {mail("F", "my dad jos\u00c9, again")}, R::family,
         kFamily + "F"},
        {"comma, dash and named", {"Dana"}, {mail("G", "My  Mom,  named DANA")}, R::family, kFamily + "G"},
        {"em dash", {"Dana"}, {mail("H", "my brother \u2014 Dana")}, R::family, kFamily + "H"},
        {"negated is still a phrase", {"Dana"}, {mail("I", "Dana isn't my boss")}, R::coworker, kWork + "I"},
        {"hyphenated phrase", {"Dana"}, {mail("J", "my co-founder Dana")}, R::coworker, kWork + "J"},
        {"ex joined by a hyphen is not a phrase", {"Dana"}, {mail("K", "my ex-boyfriend Dana")}, R::unconfirmed, ""},
        {"name inside a longer word", {"Dana"}, {mail("L", "my sister Danaë")}, R::unconfirmed, ""},
        {"combining iota after the name counts as a letter", {"Dana"}, {mail("L2", "my sister Dana\u0345")},
         R::unconfirmed, ""},
        {"possessive after the name", {"Dana"}, {mail("M", "my sister Dana's car")}, R::family, kFamily + "M"},
        {"my inside a word", {"Dana"}, {mail("N", "the army sister Dana")}, R::unconfirmed, ""},
        {"phrase with an apostrophe", {"Dana"}, {mail("O", "my person i'm dating Dana")}, R::currentRomantic,
         kCurrent + "O"},
        {"second name matches", {"Dana Reyes", "Dee"}, {mail("P", "Dee is my coworker")}, R::coworker, kWork + "P"},
        {"one-character name skipped", {"D"}, {mail("Q", "my sister D")}, R::unconfirmed, ""},
        {"assistant lines of a chat do not count", {"Dana"}, {chat("R", "Chat", "Tolva: my sister Dana\nUser: hi")},
         R::unconfirmed, ""},
        {"user lines of a chat count", {"Dana"}, {chat("S", "Chat", "Tolva: hi\nuser: Dana was my manager")},
         R::coworker, kWork + "S"},
        {"row order before document order", {"Dana"},
         {mail("T1", "my coworker Dana"), mail("T2", "my sister Dana"), mail("T3", "my ex Dana")}, R::pastRomantic,
         kPast + "T3"},
        {"first document within a row", {"Dana"},
         {mail("U1", "no phrase"), mail("U2", "Dana is my uncle"), mail("U3", "my aunt Dana")}, R::family,
         kFamily + "U2"},
        {"several phrases in one text", {"Dana"}, {mail("V", "my friend Dana, also my teammate Dana")}, R::friend_,
         kFriend + "V"},
        {"phrase without the name", {"Dana"}, {mail("W", "my sister called Dana")}, R::unconfirmed, ""},
        {"no documents", {"Dana"}, {}, R::unconfirmed, ""},
    };
    for (const auto& c : table) {
        const auto s = Discovery::roleSuggestion(c.names, c.documents);
        EXPECT_EQ(s.role, c.role) << c.what;
        if (c.reason.empty()) {
            EXPECT_DOUBLE_EQ(s.confidence, 0.45) << c.what;
            EXPECT_EQ(s.reasons, (std::vector<std::string>{
                                     "This person appears across approved sources; the relationship still needs your review"}))
                << c.what;
        } else {
            EXPECT_DOUBLE_EQ(s.confidence, 0.91) << c.what;
            EXPECT_EQ(s.reasons, std::vector<std::string>{c.reason}) << c.what;
        }
    }
}

// The role comes from every reference of a kept candidate, not only the eight it keeps.
TEST(RelationshipRoleSuggestion, KeptCandidatesUseAllReferences) {
    std::vector<vault::LocalDataVaultDocument> docs = {document("c-dana", SK::contacts, "Dana Reyes", ""),
                                                       document("c-ivo", SK::contacts, "Ivo Tan", ""),
                                                       document("c-lu", SK::contacts, "Lu Wen", "")};
    for (int i = 0; i < 10; ++i) {
        auto d = mail("Mail " + std::to_string(i), i == 0 ? "Dana is my cousin" : "lunch with Dana");
        d.id += std::to_string(i);
        d.updatedAt = day(i);
        docs.push_back(std::move(d));
    }
    docs.push_back(mail("Old", "my boss Ivo"));
    docs.push_back(mail("Lu", "my sister Lu Wen"));
    docs.back().updatedAt = day(20);
    const auto out = Discovery::candidates(docs, {}, 2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, "Dana Reyes");
    EXPECT_EQ(out[0].referenceDocuments.size(), 8u);
    EXPECT_EQ(out[0].roleSuggestion.role, R::family);
    EXPECT_EQ(out[0].roleSuggestion.reasons, std::vector<std::string>{kFamily + "Mail 0"});
    EXPECT_EQ(out[1].name, "Lu Wen");
    EXPECT_EQ(out[1].roleSuggestion.reasons, std::vector<std::string>{kFamily + "Lu"});
}

}  // namespace
}  // namespace velmora::relationships::test

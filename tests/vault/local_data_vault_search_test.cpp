#include <gtest/gtest.h>

#include "vault/local_data_vault_search.h"
#include "vault_fixtures.h"

namespace velmora::vault::test {
namespace {

using K = LocalDataVaultSourceKind;

LocalDataVault smallVault() {
    auto c1 = makeDocument("c1", K::calendar, "Dinner with Mira", "Friday at Zé's", at(6));
    c1.tags = {"dinner"};
    return LocalDataVault{
        "owner",
        at(7),
        {
            makeSource("profile", K::profile, at(7), {makeDocument("p1", K::profile, "About me", "I love hiking in the Alps", at(1))}),
            makeSource("memories", K::memories, at(7),
                       {makeDocument("m1", K::memories, "Lisbon trip", "Pastel de nata with Mira", at(3)),
                        makeDocument("m2", K::memories, "Coffee", "Mira prefers Café Flore", at(5))}),
            makeSource("threads", K::threads, at(7), {makeDocument("t1", K::threads, "Weekend plans", "User: Should we go hiking?", at(4))}),
            makeSource("local-life-calendar", K::calendar, at(7), {c1}),
            makeSource("local-discord", K::discord, at(7), {makeDocument("dc1", K::discord, "#general", "hiking photos")}),
            makeSource("traits", K::traits, at(7), {makeDocument("tr1", K::traits, "Adventurous", "Enjoys hiking and travel", at(2))}),
        }};
}

std::vector<std::string> ids(const std::vector<LocalDataVaultSearchResult>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.document.id);
    return out;
}

std::vector<std::string> ids(const std::vector<LocalDataVaultDocument>& documents) {
    std::vector<std::string> out;
    for (const auto& d : documents) out.push_back(d.id);
    return out;
}

TEST(LocalDataVaultRetrieval, PlansChooseAndOrderDocuments) {
    struct Case {
        const char* name;
        LocalDataVaultRetrievalRequest plan;
        std::optional<int> limit;
        std::vector<std::string> expected;
    };
    const std::vector<Case> table = {
        {"title match beats body match, then newest", {{"Mira"}, {}, 10}, std::nullopt, {"c1", "m2", "m1"}},
        {"preferred kinds lift matches; non-preferred matches still count",
         {{"hiking"}, {K::threads, K::traits}, 3}, std::nullopt, {"t1", "tr1", "p1"}},
        {"prefix match; equal scores newest first, undated last", {{"hik"}, {}, 10}, std::nullopt, {"t1", "tr1", "p1", "dc1"}},
        {"blank variants fall back to preferred kinds newest first",
         {{"  ", "\n"}, {K::memories, K::calendar}, 10}, std::nullopt, {"c1", "m2", "m1"}},
        {"diacritics and case fold", {{"CAFE flore"}, {}, 10}, std::nullopt, {"m2"}},
        {"accented query matches plain text", {{"zé"}, {}, 10}, std::nullopt, {"c1"}},
        {"full variants outrank partial ones", {{"mira lisbon", "coffee"}, {}, 10}, std::nullopt, {"m2", "m1", "c1"}},
        {"function words alone leave the kind order", {{"what is the"}, {K::profile}, 10}, std::nullopt, {"p1"}},
        {"tag match", {{"dinner"}, {}, 10}, std::nullopt, {"c1"}},
        {"explicit limit wins over maxDocuments", {{"Mira"}, {}, 10}, 1, {"c1"}},
        {"zero limit gives nothing", {{"Mira"}, {}, 10}, 0, {}},
        {"zero maxDocuments gives nothing", {{"Mira"}, {}, 0}, std::nullopt, {}},
        {"negative limit gives nothing", {{}, {K::profile}, 10}, -3, {}},
        {"no match and no preferred kind", {{"zebra"}, {}, 10}, std::nullopt, {}},
    };
    LocalDataVault vault = smallVault();
    LocalDataVaultSearchIndex index(vault);
    for (const auto& c : table) {
        EXPECT_EQ(ids(index.retrieve(c.plan, c.limit)), c.expected) << c.name;
        EXPECT_EQ(ids(vault.retrieve(c.plan, c.limit)), c.expected) << c.name;
    }
}

TEST(LocalDataVaultRetrieval, ResultsNameMatchedTermsAndQueries) {
    LocalDataVault vault = smallVault();
    auto results = vault.retrieve({{" Mira Lisbon ", "coffee"}, {K::memories}, 5});
    ASSERT_GE(results.size(), 2u);
    EXPECT_EQ(results[1].document.id, "m1");
    EXPECT_EQ(results[1].matchedTerms, (std::vector<std::string>{"mira", "lisbon"}));
    EXPECT_EQ(results[1].matchedQueries, (std::vector<std::string>{"Mira Lisbon"}));
    EXPECT_DOUBLE_EQ(results[1].score, 12 + 30 + 40 + 4);
    EXPECT_EQ(results[0].document.id, "m2");
    EXPECT_EQ(results[0].matchedQueries, (std::vector<std::string>{"coffee"}));
}

TEST(LocalDataVaultRetrieval, VaultSearchListsOrRanksEveryDocument) {
    LocalDataVault vault = smallVault();
    struct Case {
        const char* query;
        int limit;
        std::vector<std::string> expected;
    };
    const std::vector<Case> table = {
        {"  \n", 10, {"c1", "m2", "t1", "m1", "tr1", "p1", "dc1"}},
        {"", 2, {"c1", "m2"}},
        {"zebra", 10, {"p1", "tr1", "c1", "dc1", "m2", "m1", "t1"}},
        {"mira", 10, {"c1", "m2", "m1", "p1", "tr1", "dc1", "t1"}},
        {"mira", 0, {}},
    };
    for (const auto& c : table) EXPECT_EQ(ids(vault.search(c.query, c.limit)), c.expected) << c.query;
    EXPECT_TRUE(LocalDataVault{}.search("anything", 5).empty());
}

}  // namespace
}  // namespace velmora::vault::test

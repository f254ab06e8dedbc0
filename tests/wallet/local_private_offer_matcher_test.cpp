#include <gtest/gtest.h>

#include "catalog_fixtures.h"
#include "matcher_fixtures.h"
#include "wallet/local_private_offer_matcher.h"

namespace velmora::wallet {
namespace {

using namespace velmora::wallet::test;
using Kind = LocalDataVaultSourceKind;

TEST(LocalPrivateOfferMatcher, FacetTable) {
    EXPECT_EQ(LocalPrivateOfferMatcher::facetIdentifiers().size(), 30u);
    EXPECT_TRUE(LocalPrivateOfferMatcher::isFacetIdentifier("timing:calendar_active"));
    EXPECT_FALSE(LocalPrivateOfferMatcher::isFacetIdentifier("Interest:music_taste"));
    EXPECT_EQ(LocalPrivateOfferMatcher::facetLabel("workflow:ai_agents"), "AI & automation");
    LocalPrivateOfferMatch match;
    match.matchedFacets = {"interest:music_taste", "interest:yachts", "value:privacy_first"};
    EXPECT_EQ(match.facetLabels(), (std::vector<std::string>{"Music", "Privacy-first"}));
}

TEST(LocalPrivateOfferMatcher, TermSearch) {
    struct Case {
        const char* text;
        const char* term;
        bool found;
    };
    const Case cases[] = {
        {"our api is rapid", "api", true},     {"rapid", "api", false},
        {"apis only", "api", false},           {"api2", "api", false},
        {"(api)", "api", true},                {"gymnastics", "gym", false},
        {"the gym.", "gym", true},             {"a steamboat", "steam", false},
        {"ergo to marketplace", "go to market", true},
        {"notes on local-firstness", "local-first", true},
        {"local first", "local-first", false}, {"caf\xC3\xA9gym", "gym", true},
        {"x\xC3\xA9" "api\xC3\xA9", "api", true},
        // A term with other characters runs the expression itself.
        {"see c++ code", "c++", true},         {"see c++x", "c++", false},
        {"ac++", "c++", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalPrivateOfferMatcher::containsTerm(c.text, c.term), c.found) << c.text << " / " << c.term;
    }
}

TEST(LocalPrivateOfferMatcher, SignalsFromLocalDocuments) {
    EXPECT_EQ(LocalPrivateOfferMatcher::signals(nullptr), LocalPrivateOfferSignalSnapshot::empty());
    auto remote = vaultOf({document("p", Kind::profile, "Profile", "spotify playlist")});
    remote.sources[0].id = "profile";
    remote.sources[0].documents[0].sourceID = "profile";
    EXPECT_EQ(LocalPrivateOfferMatcher::signals(&remote), LocalPrivateOfferSignalSnapshot::empty());

    auto v = vaultOf({
        document("c", Kind::calendar, "Calendar", "Team sync"),
        document("m1", Kind::mail, "Mail", "Our API is RAPID"),
        document("m2", Kind::mail, "Mail", "gymnastics and a steamboat"),
        document("m3", Kind::mail, "Mail", std::string(4000, 'x') + " hiking"),
        document("m4", Kind::mail, "Mail", "notes " + std::string(3990, 'x') + " hiking"),
        document("p", Kind::profile, "Profile", "spotify playlist"),
        document("m5", Kind::mail, "Notes", "Ergo to marketplace; local-firstness - dj set"),
    });
    v.sources[0].documents[5].sourceID = "profile";  // not local: its music is never read
    auto local = document("x", Kind::profile, "Local notes", "premium");
    local.sourceID = "local-notes";
    v.sources[0].documents.push_back(local);

    const auto signals = LocalPrivateOfferMatcher::signals(&v);
    EXPECT_EQ(signals.documentsConsidered, 7);
    EXPECT_EQ(signals.facets,
              (std::set<std::string>{"timing:calendar_active", "audience:developers", "interest:developer_tools",
                                     "value:quality_seeking", "audience:builders", "need:startup_growth",
                                     "value:privacy_first", "interest:music_taste"}));
    EXPECT_EQ(signals.sourceTitlesByFacet.at("interest:music_taste"), std::vector<std::string>{"Notes"});
    EXPECT_EQ(signals.reasonsByFacet.at("timing:calendar_active"), "A recent Calendar rhythm is available on this device.");
    EXPECT_EQ(signals.sourceTitlesByFacet.at("value:quality_seeking"), std::vector<std::string>{"Local notes"});
    EXPECT_EQ(signals.reasonsByFacet.size(), signals.facets.size());
    EXPECT_EQ(signals.sourceTitlesByFacet.size(), signals.facets.size());
}

TEST(LocalPrivateOfferMatcher, ReadsTheNewestSixHundredAndCapsTitles) {
    std::vector<LocalDataVaultDocument> documents;
    for (int i = 0; i < 100; ++i) documents.push_back(document("u" + std::to_string(i), Kind::mail, "Undated", "hiking"));
    for (int i = 0; i < 600; ++i) {
        documents.push_back(document("d" + std::to_string(i), Kind::mail, "Dated", "nothing", dayOf(i)));
    }
    auto v = vaultOf(documents);
    auto signals = LocalPrivateOfferMatcher::signals(&v);
    EXPECT_EQ(signals.documentsConsidered, 600);
    EXPECT_FALSE(signals.facets.count("interest:outdoors"));  // the undated come last and are cut

    std::vector<LocalDataVaultDocument> six;
    for (const char* title : {"zeta", "Beta", "alpha", "Delta", "gamma", "Alpha"}) {
        six.push_back(document(title, Kind::mail, title, "pushed to github"));
    }
    six.push_back(document("e1", Kind::mail, "e\xCC\x81" "clair", "github"));  // decomposed é
    six.push_back(document("e2", Kind::mail, "\xC3\xA9" "clair", "github"));  // composed é
    v = vaultOf(six);
    signals = LocalPrivateOfferMatcher::signals(&v);
    EXPECT_EQ(signals.sourceTitlesByFacet.at("interest:developer_tools"),
              (std::vector<std::string>{"Alpha", "Beta", "Delta", "alpha"}));
}

LocalPrivateOfferCatalog catalogOf(const std::vector<Json>& offers) {
    Json list = Json::array();
    for (const auto& offer : offers) list.push_back(offer);
    return LocalPrivateOfferCatalog::fromJSON(catalogJSON(list));
}

TEST(LocalPrivateOfferMatcher, MatchesByCountAndCoverage) {
    LocalPrivateOfferSignalSnapshot signals;
    signals.facets = {"interest:music_taste", "value:privacy_first", "interest:travel"};
    signals.reasonsByFacet = {{"interest:music_taste", "Music reason"}, {"interest:travel", "Travel reason"}};
    signals.sourceTitlesByFacet = {{"interest:music_taste", {"Mail", "Notes"}},
                                   {"value:privacy_first", {"Mail"}},
                                   {"interest:travel", {"Calendar"}}};
    const Json four = {"interest:music_taste", "interest:gaming", "value:privacy_first", "interest:food"};
    auto older = offerJSON("older", {"interest:travel"}, 1, 10000);
    older["updatedAt"] = "2024-01-01T00:00:00Z";
    auto undated = offerJSON("undated", {"interest:music_taste"}, 1, 10000);
    undated.erase("updatedAt");
    const auto catalog = catalogOf({offerJSON("half", four, 2, 5000), offerJSON("three", four, 3, 5000), undated,
                                    older, offerJSON("newer", {"value:privacy_first"}, 1, 10000)});
    const auto matches = LocalPrivateOfferMatcher::matches(catalog, signals);
    std::vector<std::string> ids;
    for (const auto& m : matches) ids.push_back(m.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"newer", "older", "undated", "half"}));
    const auto& half = matches.back();
    EXPECT_DOUBLE_EQ(half.coverage, 0.5);
    EXPECT_EQ(half.matchedFacets, (std::vector<std::string>{"interest:music_taste", "value:privacy_first"}));
    EXPECT_EQ(half.localReasons, std::vector<std::string>{"Music reason"});
    EXPECT_EQ(half.localSourceTitles, (std::vector<std::string>{"Mail", "Notes"}));

    // Coverage compared exactly: two of three facets meet 6666 and miss 6667.
    const Json three = {"interest:music_taste", "value:privacy_first", "interest:gaming"};
    EXPECT_EQ(LocalPrivateOfferMatcher::matches(catalogOf({offerJSON("a", three, 1, 6666)}), signals).size(), 1u);
    EXPECT_TRUE(LocalPrivateOfferMatcher::matches(catalogOf({offerJSON("a", three, 1, 6667)}), signals).empty());
}

}  // namespace
}  // namespace velmora::wallet

#include <gtest/gtest.h>

#include "relationship_fixtures.h"
#include "relationships/connection_discovery.h"
#include "relationships/interaction_sources.h"
#include "relationships/vision_prompt_builder.h"

namespace velmora::relationships::test {
namespace {

using SK = vault::LocalDataVaultSourceKind;
using C = RelationshipInteractionChannel;
using P = RelationshipPortraitSource;
using Discovery = RelationshipConnectionDiscoveryBuilder;

vault::LocalDataVaultDocument contact(std::string id, std::string title, std::string body = {}) {
    return document(std::move(id), SK::contacts, std::move(title), "", std::move(body));
}

TEST(RelationshipValueRules, CaptionsPortraitsAndCompacting) {
    const std::vector<std::pair<RelationshipInteractionSourceSummary, std::string>> captions = {
        {{C::messages, 12, {}, {}, false, false}, "12 sent"}, {{C::photos, 1, {}, {}, false, false}, "1 linked"},
        {{C::calendar, 1, {}, {}, false, false}, "1 reference"}, {{C::calendar, 0, {}, {}, false, false}, "0 references"},
        {{C::tolva, 3, {}, {}, false, false}, "3 references"}};
    for (const auto& [summary, caption] : captions) EXPECT_EQ(summary.countLabel(), caption) << caption;
    EXPECT_EQ(captions[4].first.id(), "tolva");
    EXPECT_EQ(records::fromRawValue<C>("X"), std::nullopt);

    EXPECT_EQ(preferredPortrait(true, {P::photos, P::contacts}), P::photos);
    EXPECT_EQ(preferredPortrait(true, {P::photos, P::velmora}), P::velmora);
    EXPECT_EQ(preferredPortrait(false, {P::velmora}), P::velmora);
    EXPECT_EQ(preferredPortrait(false, {P::velmora, P::contacts}), P::contacts);
    EXPECT_EQ(preferredPortrait(false, {}), std::nullopt);

    EXPECT_EQ(text::compact("0123456789", 10), "0123456789");
    EXPECT_EQ(text::compact("01234567 9", 9), "01234567\u2026");
    EXPECT_EQ(text::compact(" \n\t ", 5), "");
    EXPECT_EQ(text::compact("a \n\n b", 5), "a b");
}

TEST(RelationshipValueRules, DiscoveredPeopleOrder) {
    auto candidate = [](std::string name, std::vector<vault::LocalDataVaultDocument> docs) {
        return RelationshipConnectionDiscoveryCandidate{name, name, {}, std::move(docs), {}};
    };
    const auto cal = document("c", SK::calendar, "t", "p");
    const auto mail = document("m", SK::mail, "t", "p", "", day(3));
    std::vector<RelationshipConnectionDiscoveryCandidate> list = {
        candidate("Ben", {cal}), candidate("anna", {cal}), candidate("Cy", {cal, cal}), candidate("Dee", {mail, cal}),
        candidate("Eve", {mail})};
    sortDiscoveredPeople(list);
    std::vector<std::string> names;
    for (const auto& c : list) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Dee", "Cy", "Eve", "anna", "Ben"}));
}

TEST(RelationshipInteractionSources, RowsPerChannel) {
    auto app = [](std::string id, std::optional<records::ConnectionProvider> provider, std::string title) {
        auto d = document(std::move(id), SK::connectedApp, "t", "app " + title);
        d.provider = provider;
        d.sourceTitle = std::move(title);
        return d;
    };
    std::vector<vault::LocalDataVaultDocument> docs = {
        document("r1", SK::relationshipReplay, "t", "Dinner Friday", "", day(1)),
        document("r2", SK::relationshipReplay, "t", "dinner friday", "", day(3)),
        document("r3", SK::relationshipReplay, "t", "", "", std::nullopt),
        document("r4", SK::relationshipReplay, "t", "Call back"),
        document("r5", SK::relationshipReplay, "t", "Trip notes"),
        document("r6", SK::relationshipReplay, "t", "Gift idea"),
        document("k1", SK::reminders, "t", std::string(400, 'x')),
        app("a1", records::ConnectionProvider::tazelCalls, "Calls"),
        app("a2", records::ConnectionProvider::youtube, "Videos"),
        app("a3", std::nullopt, "My Instagram"),
        document("b1", SK::browserHistory, "t", "ignored"),
    };
    docs[0].sourceID = "local-relationship-replay";
    const auto rows = RelationshipInteractionSourceBuilder::build(docs, 2, 4, 0);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].channel, C::messages);
    EXPECT_EQ(rows[0].referenceCount, 6);  // more documents than sent messages
    EXPECT_EQ(rows[0].highlights, (std::vector<std::string>{"Dinner Friday", "Call back", "Trip notes"}));
    EXPECT_EQ(rows[0].latestAt, day(3));
    EXPECT_TRUE(rows[0].includesLocalContext);
    EXPECT_EQ(rows[1].channel, C::photos);
    EXPECT_EQ(rows[1].referenceCount, 4);
    EXPECT_FALSE(rows[1].latestAt);
    EXPECT_FALSE(rows[1].includesVelmoraContext);
    EXPECT_EQ(rows[2].channel, C::instagram);
    EXPECT_EQ(rows[3].channel, C::other);
    EXPECT_EQ(rows[3].referenceCount, 2);  // reminders and the call transcript
    EXPECT_EQ(rows[3].highlights[0], std::string(180, 'x') + "\u2026");
    EXPECT_EQ(RelationshipInteractionSourceBuilder::build(docs, 250, 0, 0)[0].referenceCount, 250);
    EXPECT_TRUE(RelationshipInteractionSourceBuilder::build({}, 0, 0, 0).empty());
}

TEST(RelationshipRememberedMoments, PlansAndMemories) {
    auto app = document("g", SK::connectedApp, "Standup", "Standup with the whole team", "", day(1));
    app.provider = records::ConnectionProvider::googleCalendar;
    const std::vector<vault::LocalDataVaultDocument> docs = {
        document("m1", SK::memories, "Short", "Call mom", "", day(9)),
        document("c1", SK::calendar, "Dinner", "  dinner at luca on friday ", "", day(4)),
        document("c2", SK::calendar, "Dinner", "Dinner at Luca on Friday", "", day(5)),
        document("r1", SK::reminders, "Todo", "Buy flowers for Ana", "", day(6)),
        document("m2", SK::memories, "Long", std::string(500, 'y')),
        app,
    };
    const auto moments = RelationshipKeepsakeBuilder::moments(docs, 20);
    ASSERT_EQ(moments.size(), 3u);
    EXPECT_EQ(moments[0].id, "c2");
    EXPECT_EQ(moments[0].source, "Calendar plan");
    EXPECT_EQ(moments[1].id, "g");
    EXPECT_EQ(moments[2].id, "m2");  // undated last
    EXPECT_EQ(moments[2].text, std::string(280, 'y'));
    EXPECT_EQ(moments[2].source, "Velmora memory \u00b7 reviewable");
    EXPECT_TRUE(RelationshipKeepsakeBuilder::moments(docs, 0).empty());
    EXPECT_TRUE(RelationshipKeepsakeBuilder::moments(docs, -3).empty());
}

TEST(RelationshipConnectionDiscovery, ParsesContactCards) {
    struct Case {
        std::string title;
        std::string body;
        std::string name;
        std::vector<std::string> aliases;
        std::optional<std::string> firstName;
    };
    const std::vector<Case> table = {
        {"Robert (Bob)", "", "Robert", {"Bob"}, std::nullopt},
        {"Ana Mar\u00eda L\u00f3pez (Ani)", "Phone\nAlso known as: Annie; Ana, x\nalso known as: Zed", "Ana Mar\u00eda L\u00f3pez",
         {"Ani", "Annie", "Ana"}, "Ana"},
        {"(Mom)", "", "(Mom)", {"Mom"}, std::nullopt},
        {"Lee (L)", "", "Lee (L)", {}, "Lee"},
        {"\u00c9lodie", "ALSO KNOWN AS: elodie, Lodi", "\u00c9lodie", {"Lodi"}, std::nullopt},
    };
    for (const auto& c : table) {
        const auto parsed = Discovery::parseContact(contact("id", c.title, c.body));
        EXPECT_EQ(parsed.name, c.name) << c.title;
        EXPECT_EQ(parsed.aliases, c.aliases) << c.title;
        EXPECT_EQ(parsed.firstName, c.firstName) << c.title;
    }
}

TEST(RelationshipConnectionDiscovery, FindsMentionedContacts) {
    auto thread = document("t1", SK::threads, "Chat", "", "User: my ex, named Dana, called\nTolva: Jo Park is nice");
    thread.sourceTitle = "Tolva chat";
    std::vector<vault::LocalDataVaultDocument> docs = {
        contact("c-dana", "Dana Reyes"),
        contact("c-alex1", "Alex Kim"),
        contact("c-alex2", "Alex Roe"),
        contact("c-jo", "Jo Park"),
        contact("c-me", "\u00c9lodie Martin"),
        contact("c-sam", "Sam"),
        thread,
        document("e1", SK::mail, "Mail", "Dana is my sister", "", day(2)),
        document("e2", SK::calendar, "Lunch", "Lunch with Alex and Samantha, Sam2", "", day(3)),
        document("e3", SK::calendar, "Coffee", "Coffee with Elodie Martin", "", day(1)),
        document("e4", SK::reminders, "Call", "Call (Sam) back", "", day(4)),
        document("e5", SK::browserHistory, "Web", "Dana Reyes Sam"),
    };
    const auto out = Discovery::candidates(docs, {"elodie martin"}, 24);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, "Dana Reyes");  // two kinds of source
    EXPECT_EQ(out[0].id, "contact-reference:c-dana");
    EXPECT_EQ(out[0].referenceDocuments.size(), 2u);
    EXPECT_EQ(out[0].roleSuggestion.role, RelationshipRole::pastRomantic);  // row order before document order
    EXPECT_DOUBLE_EQ(out[0].roleSuggestion.confidence, 0.91);
    EXPECT_EQ(out[0].roleSuggestion.reasons,
              (std::vector<std::string>{"You referred to this person with a past-relationship phrase in Tolva chat"}));
    EXPECT_EQ(out[1].name, "Sam");
    EXPECT_EQ(out[1].referenceDocuments.size(), 1u);  // not inside Samantha or Sam2
    EXPECT_EQ(out[1].roleSuggestion.role, RelationshipRole::unconfirmed);
    EXPECT_EQ(Discovery::candidates(docs, {}, 0).size(), 1u);

    std::vector<vault::LocalDataVaultDocument> many;
    for (int i = 0; i < 2000; ++i) many.push_back(contact("c" + std::to_string(i), "Card"));
    for (int i = 0; i < 1500; ++i) many.push_back(document("e" + std::to_string(i), SK::mail, "m", "p", "", day(i)));
    const auto bounded = Discovery::boundedProjectionDocuments(many);
    ASSERT_EQ(bounded.size(), 1950u);
    EXPECT_EQ(bounded.front().updatedAt, day(1499));
    EXPECT_EQ(bounded[1200].id, "c0");
}

TEST(RelationshipVisionPromptBuilder, ReviewedDocument) {
    const auto sam = person("P-1", "Sam", {"Sammy"});
    const RelationshipVisionDraft draft{"ABC-DEF", "P-1", "Sam", "img", "Beach at dusk.\nTwo bikes.\n" + std::string(2000, 'z'),
                                        "Gemma", day(3)};
    const auto d = RelationshipVisionPromptBuilder::reviewedDocument(draft, sam);
    EXPECT_EQ(d.id, "local-relationship-vision-abc-def");
    EXPECT_EQ(d.sourceID, "local-relationship-replay");
    EXPECT_EQ(d.title, "Sam \u2022 reviewed photo context");
    EXPECT_EQ(d.subtitle, "Observed locally with Gemma and approved by you");
    EXPECT_EQ(d.preview.substr(0, 27), "Beach at dusk. Two bikes. z");
    EXPECT_EQ(text::characterCount(d.preview), 240u);
    EXPECT_EQ(d.body.find("User-confirmed person: Sam.\nThe user explicitly linked the selected Photos item to this person.\n"
                          "The following local vision draft was reviewed and approved by the user:\nBeach at dusk.\nTwo bikes."),
              0u);
    EXPECT_NE(d.body.find(std::string(1774, 'z') + "\nThis is contextual description"), std::string::npos);
    EXPECT_EQ(d.body.find(std::string(1775, 'z')), std::string::npos);
    EXPECT_EQ(d.tags, (std::vector<std::string>{"relationship", "photo context", "local vision", "user reviewed",
                                                "person-id-P-1", "Sam", "Sammy"}));
    EXPECT_EQ(d.updatedAt, day(3));
    EXPECT_TRUE(d.isLocalOnly());
}

}  // namespace
}  // namespace velmora::relationships::test

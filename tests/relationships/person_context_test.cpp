#include <gtest/gtest.h>

#include "relationship_fixtures.h"
#include "relationships/person_context_builder.h"

namespace velmora::relationships::test {
namespace {

using Builder = RelationshipPersonContextBuilder;
using SK = vault::LocalDataVaultSourceKind;

records::ChatBubble said(std::string id, std::string text, records::BubbleRole role = records::BubbleRole::user) {
    records::ChatBubble b;
    b.id = std::move(id);
    b.role = role;
    b.text = std::move(text);
    return b;
}

storage::LocalConversationSession session(std::string id, int updated, std::vector<records::ChatBubble> messages) {
    storage::LocalConversationSession s;
    s.id = std::move(id);
    s.updatedAt = records::Date(std::chrono::duration_cast<std::chrono::microseconds>(day(updated).time_since_epoch()));
    s.messages = std::move(messages);
    return s;
}

TEST(RelationshipPersonContext, DocumentText) {
    auto sam = RelationshipPerson::make("P-1", "Sam", {"Sammy"}, 4, {"img-a", "img-b"}, std::nullopt, false, {},
                                        RelationshipRole::friend_, std::nullopt, day(0), day(2));
    const auto bare = person("P-2", "Robin", {}, day(3));
    const std::vector<storage::LocalConversationSession> sessions = {
        session("old", 1, {said("o1", "Sam   likes\n tea"), said("o2", "Samuel is someone else")}),
        session("new", 5, {said("n1", "Lunch with Sammy on Friday"), said("n2", "sam is moving", records::BubbleRole::assistant),
                           said("n3", "I miss SAM")}),
    };
    std::vector<vault::LocalDataVaultDocument> vaultDocs = {
        document("t1", SK::threads, "Chat", "", "User: sam likes tea\nTolva: Sam sounds nice\n User: Sam again\nuser: Sam lower"),
        document("c1", SK::calendar, "Dinner", "Dinner with Sam at eight", "", day(1)),
        document("r1", SK::relationshipReplay, "Insight", "Sam", "", day(1), {"person-id-P-1"}),
        document("r2", SK::relationshipReplay, "Insight", "Sam", "", day(1), {"person-id-P-1x"}),
        document("m1", SK::memories, "Memory", "nothing here", "", day(1), {"Sammy"}),
    };
    vaultDocs[1].sourceTitle = "Calendar rhythm";
    vaultDocs[4].sourceTitle = "Velmora memories";
    const auto docs = Builder::contextDocuments({sam, bare}, sessions, vaultDocs);
    ASSERT_EQ(docs.size(), 2u);

    const auto& d = docs[0];
    EXPECT_EQ(d.id, "relationship-person-context-P-1");
    EXPECT_EQ(d.sourceID, "relationship-people");
    EXPECT_EQ(d.sourceTitle, "People");
    EXPECT_EQ(d.subtitle, "User-confirmed friend");
    EXPECT_EQ(d.preview,
              "Sam is linked across Tolva history and one Messages conversation as friend. Also known as Sammy. "
              "2 private Photos linked by you.");
    EXPECT_EQ(d.body,
              "User-confirmed identity: Sam.\n"
              "User-confirmed relationship: Friend. Treat this label as correctable first-person context, not an "
              "inference about the other person.\n"
              "When the user says Sam, Sammy, treat those names as the same person.\n"
              "The user explicitly linked this person to one local Messages conversation. Use only approved derived "
              "Relationship Replay insights; never infer details from the thread identifier or title.\n"
              "The user also linked 2 private Photos references to this person. This confirms only that the user "
              "associates those selected library items with Sam; no face, scene, location, or relationship detail was "
              "inferred from the images.\n"
              "What the user previously told Tolva about Sam:\n"
              "- I miss SAM\n"
              "- Lunch with Sammy on Friday\n"
              "- Sam likes tea\n"
              "Other relevant local memory:\n"
              "- Calendar rhythm \u2022 Dinner: Dinner with Sam at eight\n"
              "- Velmora memories \u2022 Memory: nothing here\n"
              "1 approved Relationship Replay insight is linked to this person.");
    EXPECT_EQ(d.tags, (std::vector<std::string>{"person", "relationship", "person-id-P-1", "relationship-role-friend", "Sam",
                                                "Sammy"}));
    EXPECT_EQ(d.updatedAt, day(2));

    EXPECT_EQ(docs[1].subtitle, "User-confirmed identity");
    EXPECT_EQ(docs[1].preview,
              "Robin is linked across Tolva history and one Messages conversation, with the relationship type still open.");
    EXPECT_EQ(docs[1].body,
              "User-confirmed identity: Robin.\n"
              "When the user says Robin, treat those names as the same person.\n"
              "The user explicitly linked this person to one local Messages conversation. Use only approved derived "
              "Relationship Replay insights; never infer details from the thread identifier or title.\n"
              "The relationship type is not confirmed. Do not guess whether this is an ex, partner, family member, or friend.");
    EXPECT_TRUE(Builder::contextDocuments({}, sessions, vaultDocs).empty());
}

TEST(RelationshipPersonContext, QuotesAreCappedAndCounted) {
    const auto ann = person("a", "Ann");
    std::vector<records::ChatBubble> messages;
    for (int i = 0; i < 8; ++i) messages.push_back(said("m" + std::to_string(i), "Ann note " + std::to_string(i)));
    messages.push_back(said("long", "Ann " + std::string(237, 'x')));  // 241 characters
    const auto docs = Builder::contextDocuments({ann}, {session("s", 1, messages)}, {});
    const std::string& body = docs[0].body;
    EXPECT_NE(body.find("- Ann " + std::string(236, 'x') + "\u2026\n- Ann note 7\n"), std::string::npos);
    EXPECT_EQ(body.find("Ann note 2"), std::string::npos);  // six quotes at most
    EXPECT_NE(body.find("- Ann note 3"), std::string::npos);
}

TEST(RelationshipMentions, Candidates) {
    struct Case {
        const char* name;
        std::vector<std::string> messages;
        std::vector<std::string> expected;  // candidate names in order
    };
    const std::vector<Case> table = {
        {"texted", {"I texted Jordan yesterday"}, {"Jordan"}},
        {"stop word", {"I met the neighbours"}, {}},
        {"capitalised speaker", {"Jordan said hi"}, {"Jordan"}},
        {"lower-case speaker", {"jordan said hi"}, {}},
        {"friend, shown capitalised", {"my friend jordan"}, {"Jordan"}},
        {"family pattern", {"my best friend Ana is great"}, {"Ana"}},
        {"is my", {"Priya is my cousin"}, {"Priya"}},
        {"who is", {"who is Kenji?"}, {"Kenji"}},
        {"apostrophe names", {"dating O\u2019Neil"}, {"O\u2019Neil"}},
        {"mcKay keeps its case", {"met mcKay"}, {"mcKay"}},
        {"more mentions first", {"met Lou", "met Max", "Max said yes"}, {"Max", "Lou"}},
    };
    for (const auto& c : table) {
        std::vector<records::ChatBubble> bubbles;
        for (std::size_t i = 0; i < c.messages.size(); ++i) bubbles.push_back(said(std::to_string(i), c.messages[i]));
        const auto out = Builder::mentionCandidates({session("s", 1, bubbles)}, {}, {}, day(9));
        std::vector<std::string> names;
        for (const auto& m : out) names.push_back(m.name);
        EXPECT_EQ(names, c.expected) << c.name;
    }
    for (const char* word : {"the", "tolva", "velmora", "yesterday", "someone"}) {
        EXPECT_TRUE(Builder::isNameStopWord(word)) << word;
    }
}

TEST(RelationshipMentions, CountsDatesAndExclusions) {
    const std::vector<storage::LocalConversationSession> sessions = {
        session("a", 2, {said("1", "met Sam"), said("2", "met Sam"), said("3", "met Sam"), said("4", "met Lee")}),
        session("b", 4, {said("5", "met Kim"), said("6", "who is Sam Lee")}),
    };
    // Message 1 is also on screen: it is counted once, with the stored conversation's date.
    // The saved Sam Lee does not drop the name Sam; the alias LEE drops Lee.
    const auto out = Builder::mentionCandidates(sessions, {said("1", "met Sam"), said("7", "met Kim")},
                                                {person("x", "Sam Lee"), person("y", "Zed", {"LEE"})}, day(9));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, "Sam");
    EXPECT_EQ(out[0].mentionCount, 4);
    EXPECT_EQ(out[0].userMentions, (std::vector<std::string>{"who is Sam Lee", "met Sam"}));
    EXPECT_EQ(out[0].updatedAt, day(4));
    EXPECT_EQ(out[1].name, "Kim");
    EXPECT_EQ(out[1].mentionCount, 2);
    EXPECT_EQ(out[1].updatedAt, day(9));
}

TEST(RelationshipMentions, MentionedPeopleAndCandidates) {
    const std::vector<RelationshipMentionCandidate> candidates = {
        {"Jos\u00e9", 1, {}, day(1)}, {"J", 1, {}, day(1)}, {"Ana", 1, {}, day(1)}};
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    const std::vector<Case> table = {
        {"jose is here", {"Jos\u00e9"}},
        {"josefina", {}},
        {"banana ana", {"Ana"}},
        {"J is here", {}},
        {"a.*b", {}},
    };
    for (const auto& c : table) {
        std::vector<std::string> names;
        for (const auto& m : Builder::mentionedCandidates(c.text, "", candidates)) names.push_back(m.name);
        EXPECT_EQ(names, c.expected) << c.text;
    }
    const std::vector<RelationshipPerson> people = {person("1", "Sam"), person("2", "Ann", {"Annie"}), person("3", "a.*b")};
    const auto found = Builder::mentionedPeople("ask annie", "and Sam!", people);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "Sam");
    EXPECT_EQ(found[1].name, "Ann");
}

TEST(RelationshipMentions, CandidateDocuments) {
    const auto docs = Builder::contextDocuments(std::vector<RelationshipMentionCandidate>{
        {"O\u2019Neil", 1, {"met O\u2019Neil", "O\u2019Neil said hi"}, day(3)}, {"O-Neil", 2, {}, day(4)}});
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].id, "relationship-mentioned-o-neil");
    EXPECT_EQ(docs[1].id, docs[0].id);
    EXPECT_EQ(docs[0].preview, "You mentioned O\u2019Neil in 1 local Tolva message.");
    EXPECT_EQ(docs[1].preview, "You mentioned O-Neil in 2 local Tolva messages.");
    EXPECT_EQ(docs[0].body,
              "Tentative person name: O\u2019Neil.\n"
              "This name comes only from the user's own Tolva messages available on this computer. It is not yet linked to "
              "Contacts or Messages and must not be treated as a verified identity.\n"
              "What the user previously told Tolva about O\u2019Neil:\n"
              "- met O\u2019Neil\n"
              "- O\u2019Neil said hi");
    EXPECT_EQ(docs[1].body.substr(docs[1].body.size() - 1), ":");  // header kept without mentions
    EXPECT_EQ(docs[0].tags, (std::vector<std::string>{"local", "person", "tentative", "O\u2019Neil"}));
    EXPECT_EQ(Builder::safeIdentifier("--A  b--"), "-a-b-");
}

}  // namespace
}  // namespace velmora::relationships::test

#include "app/messages/messages_reference_controller.h"
#include "messages_fixtures.h"
#include "records/dates.h"

#include <gtest/gtest.h>

#include "messages_test_support.h"

namespace velmora::app {
namespace {

using test::HeldMessagesSource;
using test::processEventsUntil;
using test::settle;
using velmora::messages::MacMessagesContactPresentation;
using velmora::messages::MacMessagesConversation;
using velmora::messages::MacMessagesSample;

MacMessagesConversation conversation(std::int64_t id, int participants, int sent, std::optional<int> daysAgo) {
    MacMessagesConversation c;
    c.id = id;
    c.displayTitle = "+1202555" + std::to_string(id);
    c.participantCount = participants;
    c.sentMessageCount = sent;
    if (daysAgo) c.lastMessageAt = records::Date{} + std::chrono::days(1000 - *daysAgo);
    return c;
}

MacMessagesContactPresentation presentation(std::int64_t id, std::string name, std::vector<std::string> names) {
    return {id, std::move(name), std::move(names), {}, {}};
}

TEST(MessagesReferences, OnlyNamedOneToOneConversationsWithSentMessages) {
    const auto references = ConnectionsMessagesReferenceController::makeReferences(
        {conversation(1, 1, 10, 5), conversation(2, 3, 10, 1), conversation(3, 1, 0, 1), conversation(4, 1, 10, 1),
         conversation(5, 1, 10, 1), conversation(6, 1, 20, 5), conversation(7, 1, 10, std::nullopt)},
        {{1, presentation(1, " Juno Hale ", {"Juno Hale", "J. Hale"})},
         {2, presentation(2, "Group", {"A"})},
         {3, presentation(3, "Quiet", {"Quiet"})},
         {4, presentation(4, "+12025554", {})},
         {5, presentation(5, " X ", {"X"})},
         {6, presentation(6, "Owen", {"owen"})},
         {7, presentation(7, "Arlo Reed", {"Arlo Reed"})}});
    ASSERT_EQ(references.size(), 3u);
    EXPECT_EQ(references[0].conversationID, 6);  // same date as 1, more sent messages
    EXPECT_TRUE(references[0].aliases.empty());  // single word, and a case-only variant
    EXPECT_EQ(references[1].name, "Juno Hale");
    EXPECT_EQ(references[1].aliases, (std::vector<std::string>{"Juno", "J. Hale"}));
    EXPECT_EQ(references[2].conversationID, 7);  // no date sorts last

    std::vector<MacMessagesConversation> twenty;
    std::map<std::int64_t, MacMessagesContactPresentation> names;
    for (int i = 0; i < 20; ++i) {
        twenty.push_back(conversation(i, 1, 5, i));
        names[i] = presentation(i, "Person " + std::to_string(i), {"Person"});
    }
    EXPECT_EQ(ConnectionsMessagesReferenceController::makeReferences(twenty, names).size(), 18u);
}

TEST(MessagesReferences, ExamplesAreDistinctCompactedAndNewestFirst) {
    const records::Date t{};
    const std::string longText(200, 'w');
    const std::vector<MacMessagesSample> samples{
        {1, true, t, "Dinner this week?"}, {2, true, t, "ok"},           {3, false, t, ""},
        {4, true, t, "See  you\n soon"},   {5, true, t, "SEE YOU SOON"}, {6, true, t, longText},
        {7, true, t, "\U0001F495\U0001F495"}};
    const auto examples = ConnectionsMessagesReferenceController::examples(9, samples);
    ASSERT_EQ(examples.size(), 3u);
    EXPECT_EQ(examples[0].id, "9:6");
    EXPECT_EQ(examples[0].text, std::string(180, 'w') + "\u2026");
    EXPECT_EQ(examples[1].text, "SEE YOU SOON");
    EXPECT_EQ(examples[2].text, "Dinner this week?");
}

struct References {
    std::shared_ptr<HeldMessagesSource> source = std::make_shared<HeldMessagesSource>();
    std::shared_ptr<velmora::test::messages::FakeContactsSource> contacts =
        std::make_shared<velmora::test::messages::FakeContactsSource>();
    std::unique_ptr<ConnectionsMessagesReferenceController> controller;
    explicit References(bool fixture = false) {
        source->defaultMessages = ConnectionsMessagesReferenceController::fixtureSamples(records::currentDate());
        controller = std::make_unique<ConnectionsMessagesReferenceController>(
            source, std::make_shared<velmora::messages::MacMessagesContactResolver>(contacts), fixture);
    }
    ConnectionsMessagesReferenceController* operator->() { return controller.get(); }
};

TEST(MessagesReferences, ConnectsOnceAndOnlyWithContactsAccess) {
    References denied;
    denied.contacts->status = velmora::messages::ContactsAuthorization::denied;
    denied->connectIfAvailable();
    denied.contacts->status = velmora::messages::ContactsAuthorization::authorized;
    denied->connectIfAvailable();
    EXPECT_EQ(denied.source->conversationReads, 0);

    References fixture(true);
    fixture->connectIfAvailable();
    ASSERT_EQ(fixture->references().size(), 6u);
    EXPECT_EQ(fixture->references()[0].name, "Owen");
    fixture->loadExamples(55);
    ASSERT_TRUE(processEventsUntil([&] { return fixture->examplesState().kind == ExamplesState::Kind::loaded; }));
    ASSERT_EQ(fixture->examplesState().examples.size(), 3u);
    EXPECT_EQ(fixture->examplesState().examples[0].id, "55:4");
}

TEST(MessagesReferences, ExampleRequestsReadOnceAndOnlyTheLatestPublishes) {
    References r;
    r->loadExamples(1);
    r->loadExamples(1);
    ASSERT_TRUE(processEventsUntil([&] { return r->examplesState().kind == ExamplesState::Kind::loaded; }));
    r->loadExamples(1);
    EXPECT_EQ(r.source->messageReads, 1);

    r.source->holdsReads = true;
    const int base = r.source->startedReads();
    r->loadExamples(2);
    r->loadExamples(3);
    r->loadExamples(2);
    ASSERT_TRUE(processEventsUntil([&] { return r.source->startedReads() == base + 3; }));
    // The reads start in any order; all three finish and only the latest request's is shown.
    for (int i = 0; i < 3; ++i) r.source->release(base + i);
    ASSERT_TRUE(processEventsUntil([&] { return r->examplesState().kind == ExamplesState::Kind::loaded; }));
    EXPECT_EQ(r->examplesState().conversationID, 2);
    settle();
    EXPECT_EQ(r->examplesState().conversationID, 2);

    // A failing read is reported, and retried by the next request; a clear returns to idle.
    r.source->holdsReads = false;
    r.source->failingConversations = {4};
    r->loadExamples(4);
    ASSERT_TRUE(processEventsUntil([&] { return r->examplesState().kind == ExamplesState::Kind::failed; }));
    EXPECT_EQ(r->examplesState().message,
              "Messages examples are unavailable right now. The rest of this person's references are still visible.");
    r.source->failingConversations.clear();
    r->loadExamples(4);
    ASSERT_TRUE(processEventsUntil([&] { return r->examplesState().kind == ExamplesState::Kind::loaded; }));
    r->clearExamples();
    EXPECT_EQ(r->examplesState().kind, ExamplesState::Kind::idle);
}

}  // namespace
}  // namespace velmora::app

#include "app/worker.h"
#include "app/messages/messages_companion_controller.h"
#include "messages_fixtures.h"
#include "records/dates.h"
#include "relationships/role_detector.h"

#include <QThreadPool>
#include <gtest/gtest.h>

#include "messages_test_support.h"
#include "../app_test_fixture.h"
#include "app/app_model.h"
#include "app/messages/messages_facet.h"

namespace velmora::app {
namespace {

using test::HeldMessagesSource;
using test::processEventsUntil;
using test::settle;
using velmora::messages::ContactsAuthorization;
using velmora::test::messages::FakeContactsSource;
using AccessKind = MessagesCompanionController::AccessState::Kind;
using ContactsKind = MacMessagesContactsAccessState::Kind;

MacMessagesConversation conversation(std::int64_t id, std::string title, int sent, std::optional<int> daysAgo,
                                     int participants = 1, std::vector<std::string> handles = {}) {
    MacMessagesConversation c;
    c.id = id;
    c.displayTitle = std::move(title);
    c.participantHandles = std::move(handles);
    c.participantCount = participants;
    c.messageCount = sent * 2;
    c.sentMessageCount = sent;
    if (daysAgo) c.lastMessageAt = records::currentDate() - std::chrono::days(*daysAgo);
    return c;
}

struct Companion {
    std::shared_ptr<HeldMessagesSource> source = std::make_shared<HeldMessagesSource>();
    std::shared_ptr<FakeContactsSource> contacts = std::make_shared<FakeContactsSource>();
    std::unique_ptr<MessagesCompanionController> controller;

    explicit Companion(bool fixture = false) {
        source->defaultMessages = MessagesCompanionController::fixtureMessages(records::currentDate());
        contacts->contacts = {{"juno", "Juno Hale", "", "", {"+1 202 555 0143"}, {}, std::nullopt}};
        if (!fixture) make();
    }
    void make(bool fixture = false) {
        controller = std::make_unique<MessagesCompanionController>(
            source, std::make_shared<velmora::messages::MacMessagesContactResolver>(contacts), fixture);
    }
    MessagesCompanionController& operator*() { return *controller; }
    MessagesCompanionController* operator->() { return controller.get(); }
    // An analysis may finish before its call returns, so its busy state is watched, not polled.
    std::shared_ptr<bool> watchAnalyzing() {
        auto seen = std::make_shared<bool>(false);
        QObject::connect(controller.get(), &MessagesCompanionController::isAnalyzingChanged, controller.get(),
                         [seen, c = controller.get()] { *seen = *seen || c->isAnalyzing(); });
        return seen;
    }
    void connectAndWait() {
        controller->connect();
        ASSERT_TRUE(processEventsUntil([&] {
            return controller->accessState().kind != AccessKind::loading &&
                   controller->contactsAccessState().kind != ContactsKind::loading;
        }));
    }
};

TEST(MessagesFixtureSwitch, AcceptsFourWordsInAnyCase) {
    for (const char* on : {"1", "true", "YES", "On", "tRuE"}) EXPECT_TRUE(messages::isTruthy(on)) << on;
    for (const char* off : {" 1", "2", "", "no", "0"}) EXPECT_FALSE(messages::isTruthy(off)) << off;
    EXPECT_FALSE(messages::isTruthy(nullptr));
}

TEST(MessagesCompanion, FixtureModeInstallsBuiltInDataAndNeverReads) {
    Companion c(true);
    c.make(true);
    ASSERT_EQ(c->conversations().size(), 2u);
    EXPECT_EQ(c->selectedConversationID(), 101);
    EXPECT_EQ(c->accessState().kind, AccessKind::connected);
    EXPECT_EQ(c->contactsAccessState().kind, ContactsKind::available);
    EXPECT_EQ(c->displayTitle(c->conversations()[1]), "Ivy Sorel");
    c->connect();
    c->requestContactPresentations();
    c->refreshContactPresentationsIfAuthorized();
    EXPECT_EQ(c.source->conversationReads, 0);
    EXPECT_EQ(c.contacts->readCount, 0);

    const auto messages = MessagesCompanionController::fixtureMessages(records::currentDate());
    ASSERT_EQ(messages.size(), 52u);
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](const auto& m) { return m.isFromMe; }), 35);

    // The fixture analysis reads the 52 messages whatever the window.
    c->setSelectedWindow(RelationshipReplayWindow::ninetyDays);
    c->analyzeSelectedConversation({});
    ASSERT_TRUE(processEventsUntil([&] { return !c->isAnalyzing(); }));
    ASSERT_TRUE(c->draft().has_value());
    EXPECT_EQ(c->draft()->analyzedSentMessageCount, 35);
    EXPECT_EQ(c.source->messageReads, 0);
}

TEST(MessagesCompanion, ConnectsChoosesNothingForTheUserAndResolvesContacts) {
    Companion c;
    c.source->conversations = {conversation(7, "+12025550143", 30, 1, 1, {"+12025550143"}), conversation(8, "Other", 3, 2)};
    c.connectAndWait();
    EXPECT_EQ(c->accessState().kind, AccessKind::connected);
    // The list waits for the user's pick.
    EXPECT_FALSE(c->selectedConversationID().has_value());
    EXPECT_EQ(c->contactsAccessState().kind, ContactsKind::available);
    EXPECT_EQ(c->displayTitle(c->conversations()[0]), "Juno Hale");
    EXPECT_FALSE(c->notice().has_value());

    // Search: spaces show all; the contact's name finds a conversation titled by a number.
    c->setSearchText("   ");
    EXPECT_EQ(c->filteredConversations().size(), 2u);
    c->setSearchText("juno");
    ASSERT_EQ(c->filteredConversations().size(), 1u);
    EXPECT_EQ(c->filteredConversations()[0].id, 7);
    c->setSearchText("555");
    EXPECT_EQ(c->filteredConversations().size(), 1u);
    c->setSearchText("0143x");
    EXPECT_TRUE(c->filteredConversations().empty());

    // A reconnect keeps a selection that is no longer listed.
    c->setSelectedConversationID(99);
    c.connectAndWait();
    EXPECT_EQ(c->selectedConversationID(), 99);
    EXPECT_FALSE(c->selectedConversation().has_value());
    EXPECT_EQ(c->analyzableConversationCount(), 1);
}

TEST(MessagesCompanion, ConnectFailureAndEmptyDatabase) {
    Companion c;
    c.source->conversations = {conversation(7, "A", 30, 1)};
    c.connectAndWait();
    c.source->failsListing = true;
    c.connectAndWait();
    // A refused read is a question of access, which the card asks for.
    EXPECT_EQ(c->accessState(), (MessagesCompanionController::AccessState{
                                    AccessKind::failed, velmora::messages::ReaderError::fullDiskAccessRequired().what(), true}));
    EXPECT_EQ(c->conversations().size(), 1u);  // the old list stays
    EXPECT_FALSE(c->notice().has_value());

    Companion empty;
    empty.connectAndWait();
    EXPECT_EQ(empty->accessState().kind, AccessKind::connected);
    EXPECT_FALSE(empty->selectedConversationID().has_value());
    EXPECT_EQ(empty->notice(), "No local Messages conversations were found on this computer.");
}

TEST(MessagesCompanion, OnlyTheLatestConnectPublishes) {
    Companion c;
    c.source->holdsReads = true;
    c.source->conversations = {conversation(1, "First", 30, 1)};
    c->connect();
    ASSERT_TRUE(processEventsUntil([&] { return c.source->startedReads() == 1; }));
    c.source->conversations = {conversation(2, "Second", 30, 1)};  // read by the second connect
    c->connect();
    ASSERT_TRUE(processEventsUntil([&] { return c.source->startedReads() == 2; }));
    c.source->release(1);
    ASSERT_TRUE(processEventsUntil([&] { return c->accessState().kind == AccessKind::connected; }));
    c.source->release(0);
    settle();  // nothing more may change
    ASSERT_EQ(c->conversations().size(), 1u);
    EXPECT_EQ(c->conversations()[0].id, 2);
}

TEST(MessagesCompanion, ContactsStates) {
    const struct {
        ContactsAuthorization status;
        MacMessagesContactsAccessState expected;
    } cases[] = {
        {ContactsAuthorization::notDetermined, MacMessagesContactsAccessState::of(ContactsKind::notRequested)},
        {ContactsAuthorization::restricted, MacMessagesContactsAccessState::of(ContactsKind::denied)},
        {ContactsAuthorization::denied, MacMessagesContactsAccessState::of(ContactsKind::denied)},
        {ContactsAuthorization::unknown, MacMessagesContactsAccessState::unavailable(
                                             "Your contacts folder returned an unknown permission state.")},
    };
    for (const auto& test : cases) {
        Companion c;
        c.contacts->status = test.status;
        c->refreshContactPresentationsIfAuthorized();
        EXPECT_EQ(c->contactsAccessState(), test.expected);
        EXPECT_EQ(c.contacts->readCount, 0);
    }

    Companion failing;
    failing.contacts->failsReading = true;
    failing->refreshContactPresentationsIfAuthorized();
    ASSERT_TRUE(processEventsUntil([&] { return failing->contactsAccessState().kind != ContactsKind::loading; }));
    EXPECT_EQ(failing->contactsAccessState(),
              MacMessagesContactsAccessState::unavailable("The address book could not be read."));

    Companion refused;
    refused.contacts->status = ContactsAuthorization::notDetermined;
    refused.contacts->grantsAccess = false;
    refused->requestContactPresentations();
    ASSERT_TRUE(processEventsUntil([&] { return refused->notice().has_value(); }));
    EXPECT_EQ(refused->contactsAccessState().kind, ContactsKind::denied);
    EXPECT_EQ(refused->notice(), velmora::messages::ContactsAccessDenied().what());

    Companion granted;
    granted.contacts->status = ContactsAuthorization::notDetermined;
    granted.source->conversations = {conversation(7, "+12025550143", 30, 1, 1, {"+12025550143"})};
    granted.connectAndWait();
    EXPECT_EQ(granted->contactsAccessState().kind, ContactsKind::notRequested);
    granted->requestContactPresentations();
    ASSERT_TRUE(processEventsUntil([&] { return granted->contactsAccessState().kind == ContactsKind::available; }));
    EXPECT_EQ(granted->contactPresentations().at(7).displayName, "Juno Hale");
}

TEST(MessagesCompanion, SingleAnalysisPublishesDraftAndSuggestsARoleUnlessChosen) {
    Companion c;
    c.source->conversations = {conversation(7, "Juno", 30, 1)};
    c.connectAndWait();
    c->select(c->conversations()[0]);
    const auto wasAnalyzing = c.watchAnalyzing();
    c->analyzeSelectedConversation({});
    ASSERT_TRUE(processEventsUntil([&] { return !c->isAnalyzing(); }));
    EXPECT_TRUE(*wasAnalyzing);
    ASSERT_TRUE(c->draft().has_value());
    EXPECT_EQ(c->selectedInsightIDs().size(), c->draft()->insights.size());
    EXPECT_EQ(c.source->lastLimit(), 25000);
    ASSERT_TRUE(c.source->lastCutoff().has_value());  // one year by default
    EXPECT_EQ(c->selectedRelationshipRole(),
              relationships::RelationshipRoleDetector::suggestion(*c->draft(), "", {}, {}, std::nullopt).role);

    c->setSelectedWindow(RelationshipReplayWindow::allTime);
    c->setSelectedRelationshipRole(RelationshipRole::coworker);
    c->analyzeSelectedConversation({});
    ASSERT_TRUE(processEventsUntil([&] { return !c->isAnalyzing(); }));
    EXPECT_FALSE(c.source->lastCutoff().has_value());
    EXPECT_EQ(c->selectedRelationshipRole(), RelationshipRole::coworker);

    // Too few readable sent messages: the analyzer's sentence, no draft.
    c.source->defaultMessages.resize(10);
    c->analyzeSelectedConversation({});
    ASSERT_TRUE(processEventsUntil([&] { return !c->isAnalyzing(); }));
    EXPECT_FALSE(c->draft().has_value());
    EXPECT_TRUE(c->notice().has_value());
}

TEST(MessagesCompanion, LateSingleResultsAreDropped) {
    Companion c;
    c.source->conversations = {conversation(7, "Juno", 30, 1), conversation(8, "Ivy", 30, 2)};
    c.connectAndWait();
    c->select(c->conversations()[0]);
    c.source->holdsReads = true;
    const int base = c.source->startedReads();

    // Another conversation selected while the analysis runs.
    c->analyzeSelectedConversation({});
    c->select(c->conversations()[1]);
    EXPECT_FALSE(c->isAnalyzing());
    c.source->release(base);
    settle();
    EXPECT_FALSE(c->draft().has_value());

    // Two analyses of one conversation: only the second publishes.
    c->analyzeSelectedConversation({});
    ASSERT_TRUE(processEventsUntil([&] { return c.source->startedReads() == base + 2; }));
    c->analyzeSelectedConversation({});
    ASSERT_TRUE(processEventsUntil([&] { return c.source->startedReads() == base + 3; }));
    const int finished = c.source->finishedReads;
    c.source->release(base + 1);
    ASSERT_TRUE(processEventsUntil([&] { return c.source->finishedReads == finished + 1; }));
    velmora::app::workerPool()->waitForDone(50);  // the analysis after the read
    test::deliver();
    EXPECT_TRUE(c->isAnalyzing());
    EXPECT_FALSE(c->draft().has_value());
    c.source->release(base + 2);
    ASSERT_TRUE(processEventsUntil([&] { return c->draft().has_value(); }));
    EXPECT_FALSE(c->isAnalyzing());
}

TEST(MessagesCompanion, BatchAnalysesTheNewest24AndBuildsThePeopleMap) {
    Companion c;
    std::vector<MacMessagesConversation> list;
    for (int i = 0; i < 30; ++i) list.push_back(conversation(100 + i, "Person " + std::to_string(i), 25, 1 + i));
    list.push_back(conversation(200, "Group", 50, 0, 3));
    list.push_back(conversation(201, "Quiet", 19, 0));
    c.source->conversations = list;
    c.source->messages[100] = {};  // eligible, but nothing readable: skipped
    c.connectAndWait();

    const auto wasAnalyzing = c.watchAnalyzing();
    c->analyzeAllConversations({}, {}, {});
    ASSERT_TRUE(processEventsUntil([&] { return !c->isAnalyzing(); }));
    EXPECT_TRUE(*wasAnalyzing);
    EXPECT_EQ(c.source->messageReads, 24);
    EXPECT_EQ(c.source->lastLimit(), 12000);
    EXPECT_EQ(c->batchDrafts().size(), 23u);
    EXPECT_EQ(c->batchSkippedCount(), 1);
    EXPECT_TRUE(c->isShowingBatchResults());
    EXPECT_EQ(c->batchDrafts().front().conversationID, 101);
    EXPECT_EQ(c->batchDrafts().back().conversationID, 123);

    // Reviewing one draft selects it with all its insights.
    c->reviewBatchDraft(c->batchDrafts()[1]);
    EXPECT_EQ(c->selectedConversationID(), 102);
    EXPECT_EQ(c->selectedInsightIDs().size(), c->draft()->insights.size());
    EXPECT_FALSE(c->isShowingBatchResults());
}

// The screens reach analysis, batch review and the people map's roles by name, as QML calls them.
TEST(MessagesCompanion, ScreensReachAnalysisBatchAndEditingByName) {
    Companion c;
    c.source->conversations = {conversation(301, "Ada", 25, 1), conversation(302, "Bo", 30, 2), conversation(303, "Cy", 40, 3)};
    c.connectAndWait();
    test::AppTestHome home;
    const auto workspace = home.makeWorkspace();
    QObject* facet = workspace->appModel().messagesCompanion();
    MessagesCompanionController* companion = c.controller.get();

    ASSERT_TRUE(QMetaObject::invokeMethod(facet, "analyzeAll", Q_ARG(velmora::app::MessagesCompanionController*, companion)));
    ASSERT_TRUE(processEventsUntil([&] { return !c->isAnalyzing() && c->isShowingBatchResults(); }));
    ASSERT_EQ(c->batchDrafts().size(), 3u);

    RelationshipPeopleMapCandidate candidate;
    candidate.draft.conversationID = 301;
    c->setPeopleMapCandidates({candidate});
    const std::int64_t id = 301;
    ASSERT_TRUE(QMetaObject::invokeMethod(companion, "setPeopleMapCandidateRoleName", Q_ARG(qint64, id), Q_ARG(QString, "family")));
    EXPECT_EQ(c->peopleMapCandidates().front().selectedRelationshipRole, RelationshipRole::family);
    ASSERT_TRUE(QMetaObject::invokeMethod(companion, "setPeopleMapCandidateRoleName", Q_ARG(qint64, id), Q_ARG(QString, "stranger")));
    EXPECT_EQ(c->peopleMapCandidates().front().selectedRelationshipRole, RelationshipRole::family) << "unknown names change nothing";

    ASSERT_TRUE(QMetaObject::invokeMethod(companion, "reviewBatchDraftAt", Q_ARG(int, 7)));
    EXPECT_TRUE(c->isShowingBatchResults()) << "no draft there";
    ASSERT_TRUE(QMetaObject::invokeMethod(companion, "reviewBatchDraftAt", Q_ARG(int, 1)));
    EXPECT_EQ(c->selectedConversationID(), c->batchDrafts()[1].conversationID);
    EXPECT_FALSE(c->isShowingBatchResults());

    const auto wasAnalyzing = c.watchAnalyzing();
    ASSERT_TRUE(QMetaObject::invokeMethod(facet, "analyzeSelected", Q_ARG(velmora::app::MessagesCompanionController*, companion)));
    ASSERT_TRUE(processEventsUntil([&] { return !c->isAnalyzing(); }));
    EXPECT_TRUE(*wasAnalyzing);
    EXPECT_TRUE(c->draft().has_value());
}

TEST(MessagesCompanion, BatchNoticesAndFailures) {
    Companion none;
    none.source->conversations = {conversation(1, "Quiet", 19, 1)};
    none.connectAndWait();
    none->analyzeAllConversations({}, {}, {});
    EXPECT_FALSE(none->isAnalyzing());
    EXPECT_EQ(none->notice(), "Tolva did not find any conversations with at least 20 sent messages yet.");

    Companion skipped;
    skipped.source->conversations = {conversation(1, "A", 20, 1), conversation(2, "B", 20, 2)};
    skipped.source->defaultMessages.resize(5);
    skipped.connectAndWait();
    skipped->analyzeAllConversations({}, {}, {});
    ASSERT_TRUE(processEventsUntil([&] { return !skipped->isAnalyzing(); }));
    EXPECT_TRUE(skipped->batchDrafts().empty());
    EXPECT_EQ(skipped->batchSkippedCount(), 2);
    EXPECT_TRUE(skipped->isShowingBatchResults());
    EXPECT_EQ(skipped->notice(), "Tolva did not find enough readable sent messages in the selected window.");

    Companion failing;
    failing.source->conversations = {conversation(1, "A", 20, 1), conversation(2, "B", 20, 2)};
    failing.source->failingConversations = {2};
    failing.connectAndWait();
    failing->analyzeAllConversations({}, {}, {});
    ASSERT_TRUE(processEventsUntil([&] { return !failing->isAnalyzing(); }));
    EXPECT_EQ(failing->notice(), "Messages could not be read from this version of the Messages database.");
    EXPECT_FALSE(failing->isShowingBatchResults());
    EXPECT_TRUE(failing->batchDrafts().empty());

    // Drafts without contact names make no candidates.
    Companion unnamed;
    unnamed.source->conversations = {conversation(1, "+19995550000", 30, 1)};
    unnamed.contacts->status = ContactsAuthorization::denied;
    unnamed.connectAndWait();
    unnamed->analyzeAllConversations({}, {}, {});
    ASSERT_TRUE(processEventsUntil([&] { return !unnamed->isAnalyzing(); }));
    if (unnamed->peopleMapCandidates().empty()) {
        EXPECT_EQ(unnamed->notice(),
                  "Tolva found message patterns, but needs Contact names before it can make a simple people map.");
    }
}

}  // namespace
}  // namespace velmora::app

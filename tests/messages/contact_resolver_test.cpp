#include <gtest/gtest.h>

#include "messages/contact_resolver.h"
#include "messages_fixtures.h"

namespace velmora::messages {
namespace {

using test::messages::FakeContactsSource;

MacMessagesConversation conversation(std::int64_t id, std::string title, std::vector<std::string> handles,
                                     int participants) {
    MacMessagesConversation c;
    c.id = id;
    c.displayTitle = std::move(title);
    c.participantHandles = std::move(handles);
    c.participantCount = participants;
    return c;
}

TEST(ContactResolver, NormalisesHandles) {
    const struct {
        const char* handle;
        std::optional<std::string> key;
    } cases[] = {
        {"+1 (202) 555-0143", "phone:2025550143"},
        {"2025550143", "phone:2025550143"},
        {"22025550143", "phone:22025550143"},
        {"442025550143", "phone:442025550143"},
        {"555-01", std::nullopt},
        {"no digits", std::nullopt},
        {"   ", std::nullopt},
        {"  Juno@Example.COM ", "email:juno@example.com"},
        {"\u0662\u0660\u0662\u0665\u0665\u0665\u0660\u0661\u0664\u0663", "phone:\u0662\u0660\u0662\u0665\u0665\u0665\u0660\u0661\u0664\u0663"},
    };
    for (const auto& c : cases) EXPECT_EQ(MacMessagesContactResolver::normalizedHandle(c.handle), c.key) << c.handle;
}

TEST(ContactResolver, NamesTitlesAndThumbnails) {
    auto source = std::make_shared<FakeContactsSource>();
    source->contacts = {
        {"juno", "Juno Hale", "", "", {"+1 (202) 555-0143"}, {"juno@example.com"}, "juno-png"},
        {"acme", "", "", "Acme", {"202 555 0199"}, {}, std::nullopt},
        {"nameless", "", "", "", {"202 555 0100"}, {}, "x"},
        {"ivy", "Ivy Sorel", "", "", {"+1 202 555 0178"}, {}, "ivy-png"},
        {"ivy2", " ", "Ives", "", {"2025550178"}, {}, "ives-png"},
        {"a", "A", "", "", {"3015550101"}, {}, "a"},
        {"b", "B", "", "", {"3015550102"}, {}, "b"},
        {"c", "C", "", "", {"3015550103"}, {}, "c"},
        {"d", "D", "", "", {"3015550104"}, {}, "d"},
        {"e", "E", "", "", {"3015550105"}, {}, "e"},
    };
    const MacMessagesContactResolver resolver(source);
    const std::vector<std::string> five{"3015550101", "3015550102", "3015550103", "3015550104", "3015550105"};
    const auto result = resolver.presentations({
        conversation(1, "+12025550143", {"+12025550143", "JUNO@example.com "}, 1),
        conversation(2, "+12025550178", {"+12025550178"}, 1),
        conversation(3, "chat8812", five, 5),
        conversation(4, "Family", {"3015550101", "3015550102"}, 2),
        conversation(5, "+1 301 555 0101", {"3015550101", "3015550102", "3015550103"}, 3),
        conversation(6, "Stranger", {"+19995550000", "2025550100"}, 1),
        conversation(7, "Shop", {"2025550199"}, 1),
    });
    ASSERT_EQ(result.size(), 7u);
    // One contact known by two handles is listed once.
    EXPECT_EQ(result.at(1).contactNames, std::vector<std::string>{"Juno Hale"});
    EXPECT_EQ(result.at(1).contactIdentifiers, std::vector<std::string>{"juno"});
    EXPECT_EQ(result.at(1).thumbnailImageData, std::vector<std::string>{"juno-png"});
    EXPECT_EQ(result.at(1).displayName, "Juno Hale");
    // Two contacts sharing a number: the first name titles a one-to-one conversation.
    EXPECT_EQ(result.at(2).contactNames, (std::vector<std::string>{"Ivy Sorel", "Ives"}));
    EXPECT_EQ(result.at(2).displayName, "Ivy Sorel");
    EXPECT_EQ(result.at(3).displayName, "A, B, C +2");
    EXPECT_EQ(result.at(3).thumbnailImageData.size(), 3u);
    EXPECT_EQ(result.at(4).displayName, "Family");
    EXPECT_EQ(result.at(5).displayName, "A, B, C");
    // No match (the nameless contact is skipped entirely): the conversation's own title.
    EXPECT_TRUE(result.at(6).contactNames.empty());
    EXPECT_EQ(result.at(6).displayName, "Stranger");
    EXPECT_EQ(result.at(7).displayName, "Acme");
}

TEST(ContactResolver, UnnamedGroupsWithoutContactNamesAreNamedByTheirHandles) {
    const struct {
        MacMessagesConversation conversation;
        const char* name;
    } cases[] = {
        {conversation(1, "chat876543210", {"+12025550143", " juno@example.com ", "+12025550178", "+13015550101"}, 4),
         "+12025550143, juno@example.com, +12025550178 +1"},
        {conversation(2, "", {"+12025550143", "+12025550178"}, 2), "+12025550143, +12025550178"},
        {conversation(3, "Conversation", {}, 2), "Conversation"},
        {conversation(4, "Family", {"+12025550143", "+12025550178"}, 2), "Family"},
        {conversation(5, "+12025550143", {"+12025550143"}, 1), "+12025550143"},
    };
    for (const auto& c : cases) EXPECT_EQ(MacMessagesContactResolver::conversationDisplayName(c.conversation, {}), c.name) << c.name;
}

TEST(ContactResolver, PermissionAndFailures) {
    auto source = std::make_shared<FakeContactsSource>();
    const MacMessagesContactResolver resolver(source);
    EXPECT_TRUE(resolver.presentations({}).empty());
    EXPECT_EQ(source->readCount, 1);

    for (auto status : {ContactsAuthorization::notDetermined, ContactsAuthorization::denied,
                        ContactsAuthorization::restricted, ContactsAuthorization::unknown}) {
        source->status = status;
        EXPECT_THROW(resolver.presentations({}), ContactsAccessDenied);
    }
    EXPECT_EQ(source->readCount, 1);

    source->grantsAccess = false;
    try {
        resolver.requestAccess();
        FAIL();
    } catch (const ContactsAccessDenied& error) {
        EXPECT_STREQ(error.what(),
                     "Contacts access is off. Let Velmora Local read your contacts folder to show names and photos.");
    }
    source->grantsAccess = true;
    EXPECT_NO_THROW(resolver.requestAccess());
    source->failsReading = true;
    EXPECT_THROW(resolver.presentations({}), std::runtime_error);
}

TEST(ContactsAccessState, MapsEveryAuthorization) {
    using Kind = MacMessagesContactsAccessState::Kind;
    EXPECT_EQ(MacMessagesContactsAccessState::mapped(ContactsAuthorization::notDetermined).kind, Kind::notRequested);
    EXPECT_EQ(MacMessagesContactsAccessState::mapped(ContactsAuthorization::restricted).kind, Kind::denied);
    EXPECT_EQ(MacMessagesContactsAccessState::mapped(ContactsAuthorization::denied).kind, Kind::denied);
    EXPECT_EQ(MacMessagesContactsAccessState::mapped(ContactsAuthorization::authorized).kind, Kind::available);
    EXPECT_EQ(MacMessagesContactsAccessState::mapped(ContactsAuthorization::unknown),
              MacMessagesContactsAccessState::unavailable(
                  "Your contacts folder returned an unknown permission state."));
}

}  // namespace
}  // namespace velmora::messages

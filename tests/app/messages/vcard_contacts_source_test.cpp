// The companion's contacts come from the user's vCard address books.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/messages/vcard_contacts_source.h"
#include "test_support/temp_folder.h"

namespace velmora::app::test {
namespace {

using velmora::messages::ContactsAuthorization;

TEST(VCardContactsSource, ReadsEveryBookAndSaysWhetherThereIsOne) {
    velmora::test::TempFolder home;
    VCardContactsSource source(home.path());
    EXPECT_EQ(source.authorizationStatus(), ContactsAuthorization::notDetermined) << "no address book yet";
    EXPECT_FALSE(source.requestAccess());
    EXPECT_TRUE(source.allContacts().empty());

    std::filesystem::create_directories(home.path() / "contacts" / "system");
    std::ofstream(home.path() / "contacts" / "system" / "a.vcf")
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u1\r\nFN:Ada Lovelace\r\nNICKNAME:Ada\r\nORG:Engines\r\n"
           "TEL:+1 555 0100\r\nEMAIL:ada@example.org\r\nEND:VCARD\r\n";
    std::ofstream(home.path() / "contacts" / "b.vcf") << "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Grace\r\nEND:VCARD\r\n";
    EXPECT_EQ(source.authorizationStatus(), ContactsAuthorization::authorized);
    EXPECT_TRUE(source.requestAccess());

    const auto cards = source.allContacts();
    ASSERT_EQ(cards.size(), 2u);
    const auto ada = std::find_if(cards.begin(), cards.end(), [](const auto& c) { return c.identifier == "u1"; });
    ASSERT_NE(ada, cards.end());
    EXPECT_EQ(ada->formattedName, "Ada Lovelace");
    EXPECT_EQ(ada->nickname, "Ada");
    EXPECT_EQ(ada->organization, "Engines");
    EXPECT_EQ(ada->phoneNumbers, std::vector<std::string>{"+1 555 0100"});
    EXPECT_EQ(ada->emailAddresses, std::vector<std::string>{"ada@example.org"});
}

}  // namespace
}  // namespace velmora::app::test

// The companion's contacts come from the user's vCard address books.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "app/messages/vcard_contacts_source.h"
#include "platform/crypto.h"
#include "test_support/temp_folder.h"

namespace velmora::app::test {
namespace {

using velmora::messages::ContactsAuthorization;

TEST(VCardContactsSource, ReadsEveryBookAndSaysWhetherThereIsOne) {
    velmora::test::TempFolder home;
    VCardContactsSource source(home.path());
    EXPECT_EQ(source.authorizationStatus(), ContactsAuthorization::notDetermined) << "no address book yet";
    // Asking cannot change that: the answer says where the address books go.
    try {
        source.requestAccess();
        ADD_FAILURE() << "asked with no address book";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "No contact files (.vcf) were found in " + (home.path() / "contacts").string() +
                                                 ". Save your address book there as a .vcf file to show names and photos.");
    }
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

// Pictures written into the cards: base64 of vCard 2.1 and 3.0, data: addresses of 4.0. An
// address elsewhere is never fetched, and a picture past the size a thumbnail needs is left out.
TEST(VCardContactsSource, TakesPicturesWrittenIntoTheCardsAndNothingFromElsewhere) {
    velmora::test::TempFolder home;
    std::filesystem::create_directories(home.path() / "contacts");
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(300, 'j') + "\xFF\xD9";
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(200, 'p');
    const auto folded = [](const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); i += 70) out += (i ? "\r\n " : "") + text.substr(i, 70);
        return out;
    };
    const auto card = [](const std::string& uid, const std::string& version, const std::string& photoLines) {
        return "BEGIN:VCARD\r\nVERSION:" + version + "\r\nUID:" + uid + "\r\nFN:Person " + uid + "\r\n" + photoLines +
               "END:VCARD\r\n";
    };
    const std::string b64 = platform::crypto::base64Encode(jpeg);
    const std::string big = platform::crypto::base64Encode(std::string(200 * 1024, 'b'));
    std::ofstream(home.path() / "contacts" / "book.vcf")
        << card("v3", "3.0", "PHOTO;ENCODING=b;TYPE=JPEG:" + folded(b64) + "\r\n")
        << card("v4", "4.0", "PHOTO:data:image/png;base64," + folded(platform::crypto::base64Encode(png)) + "\r\n")
        << card("v21", "2.1", "PHOTO;JPEG;ENCODING=BASE64:\r\n " + folded(b64) + "\r\n\r\n")
        << card("web", "4.0", "PHOTO;MEDIATYPE=image/jpeg:https://example.org/p.jpg\r\n")
        << card("file", "3.0", "PHOTO;VALUE=uri:file:///etc/passwd\r\n")
        << card("broken", "3.0", "PHOTO;ENCODING=b;TYPE=JPEG:not*base64!\r\n")
        << card("big", "3.0", "PHOTO;ENCODING=b;TYPE=JPEG:" + folded(big) + "\r\n")
        << card("second", "4.0", "PHOTO:https://example.org/a.jpg\r\nPHOTO:data:image/jpeg;base64," + b64 + "\r\n")
        << card("none", "3.0", "");
    VCardContactsSource source(home.path());
    std::map<std::string, std::optional<std::string>> pictures;
    for (const auto& c : source.allContacts()) pictures[c.identifier] = c.thumbnailImageData;
    const std::map<std::string, std::optional<std::string>> expected{
        {"v3", jpeg},           {"v4", png},           {"v21", jpeg},          {"web", std::nullopt},
        {"file", std::nullopt}, {"broken", std::nullopt}, {"big", std::nullopt}, {"second", jpeg},
        {"none", std::nullopt},
    };
    EXPECT_EQ(pictures, expected);
}

}  // namespace
}  // namespace velmora::app::test

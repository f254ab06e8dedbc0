#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lifecontext/life_context_records.h"

// Contacts from vCard files (2.1, 3.0 and 4.0): the user's contacts folder and .vcf files
// the user chose. Other modules look people up by phone number or email through here.
namespace velmora::lifecontext {

struct VCardContact {
    struct Relation {
        std::string label;  // "Spouse", "Friend"; empty when the card gives none
        std::string name;
        bool operator==(const Relation&) const = default;
    };

    std::string uid;  // UID, or a hash of the card's text when it has none
    std::string formattedName;  // FN, else the parts of N joined by spaces
    std::string givenName;
    std::string middleName;
    std::string familyName;
    std::optional<std::string> nickname;
    std::optional<std::string> organization;
    std::vector<Relation> related;
    std::optional<int> birthdayYear;  // absent for "--MMDD" and Apple's year 1604
    std::optional<int> birthdayMonth;
    std::optional<int> birthdayDay;
    std::vector<std::string> phoneNumbers;  // as written
    std::vector<std::string> emailAddresses;
    // The card's picture, as the encoded image bytes written into it: base64 (vCard 2.1 and 3.0)
    // or a data: address (4.0). A picture kept elsewhere (an http or file address) is never
    // fetched; one larger than kMaxPhotoBytes is left out.
    std::optional<std::string> photo;

    bool operator==(const VCardContact&) const = default;
};

namespace vcard {

// Every card of the text, in order. Folded lines are joined; quoted-printable values are
// decoded in their CHARSET (UTF-8 when none is named and the bytes are UTF-8, else
// Windows-1252). A line longer than kMaxLineBytes is skipped; a card without any name is
// kept with an empty formattedName. Reading stops after kMaxCards cards. Linear in the text.
inline constexpr std::size_t kMaxLineBytes = 256 * 1024;
inline constexpr std::size_t kMaxCards = 50'000;
inline constexpr std::size_t kMaxPhotoBytes = 160 * 1024;
std::vector<VCardContact> parse(std::string_view text);

// A regular file of at most kMaxFileBytes; larger, unreadable or non-regular files (a FIFO,
// a device) throw std::runtime_error at once.
inline constexpr std::uintmax_t kMaxFileBytes = 64ull * 1024 * 1024;
std::vector<VCardContact> readFile(const std::filesystem::path& file);

// The .vcf files of the user's contacts folder (dataHome/contacts, searched recursively),
// sorted by path.
std::vector<std::filesystem::path> contactFiles(const std::filesystem::path& dataHome);

// What the contacts source keeps of a card: no phone numbers or emails.
LocalContactContextPerson contextPerson(const VCardContact& contact);

// Digits of a phone number with a leading "+" kept, for matching ("+1 (555) 010-0199" ->
// "+15550100199").
std::string normalizedPhoneNumber(std::string_view phone);

}  // namespace vcard
}  // namespace velmora::lifecontext

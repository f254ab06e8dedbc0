#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "relationships/messages_records.h"

namespace velmora::messages {

using relationships::MacMessagesContactPresentation;
using relationships::MacMessagesConversation;

// One contact card as a contacts source gives it.
struct ContactCard {
    std::string identifier;
    std::string formattedName;  // the full name in the user's order, possibly empty
    std::string nickname;
    std::string organization;
    std::vector<std::string> phoneNumbers;
    std::vector<std::string> emailAddresses;
    std::optional<std::string> thumbnailImageData;  // encoded image
};

enum class ContactsAuthorization { notDetermined, restricted, denied, authorized, unknown };

// Where the user's contacts come from (an address-book file the user chose, a desktop
// address book); whether the user has allowed reading them is the source's to say.
class ContactsSource {
public:
    virtual ~ContactsSource() = default;
    virtual ContactsAuthorization authorizationStatus() const = 0;
    // Asks the user; true when access is granted. Throws the source's own error when the
    // request cannot be made.
    virtual bool requestAccess() = 0;
    // Every contact, linked cards already merged. Throws the source's error on failure.
    virtual std::vector<ContactCard> allContacts() const = 0;
};

// Used until a contacts source is configured: never asked, never available.
class NoContactsSource final : public ContactsSource {
public:
    ContactsAuthorization authorizationStatus() const override { return ContactsAuthorization::notDetermined; }
    bool requestAccess() override { return false; }
    std::vector<ContactCard> allContacts() const override { return {}; }
};

// Contacts are not authorized; what() is the sentence the user sees.
class ContactsAccessDenied final : public std::runtime_error {
public:
    ContactsAccessDenied();
};

// The Contacts permission as the companion shows it.
struct MacMessagesContactsAccessState {
    enum class Kind { unavailable, notRequested, loading, available, denied };
    Kind kind = Kind::notRequested;
    std::string message;  // why, for unavailable

    static MacMessagesContactsAccessState unavailable(std::string message) { return {Kind::unavailable, std::move(message)}; }
    static MacMessagesContactsAccessState of(Kind kind) { return {kind, {}}; }
    // notDetermined, restricted, denied, authorized and anything newer.
    static MacMessagesContactsAccessState mapped(ContactsAuthorization status);
    bool operator==(const MacMessagesContactsAccessState&) const = default;
};

// Matches the handles of Messages conversations against the user's contacts. Keeps nothing
// between calls: every resolution reads the permission and the contacts afresh.
class MacMessagesContactResolver {
public:
    explicit MacMessagesContactResolver(std::shared_ptr<ContactsSource> source);

    // One presentation per conversation, keyed by its id. Throws ContactsAccessDenied
    // unless authorized, and the source's error when reading fails.
    std::map<std::int64_t, MacMessagesContactPresentation> presentations(
        const std::vector<MacMessagesConversation>& conversations) const;
    // Returns when granted; throws ContactsAccessDenied when refused.
    void requestAccess() const;
    ContactsAuthorization authorizationStatus() const { return source_->authorizationStatus(); }

    // "phone:" and its digits (a leading 1 of eleven dropped, at least 7) or "email:" and
    // the lower-cased address; none for anything else.
    static std::optional<std::string> normalizedHandle(std::string_view handle);
    static std::string resolvedDisplayName(const ContactCard& contact);
    static std::string conversationDisplayName(const MacMessagesConversation& conversation,
                                               const std::vector<std::string>& contactNames);

private:
    std::shared_ptr<ContactsSource> source_;
};

}  // namespace velmora::messages

#include "messages/contact_resolver.h"

#include <algorithm>
#include <set>

#include "records/text.h"
#include "platform/linux_wording.h"

namespace velmora::messages {
namespace {

namespace text = records::text;

struct ResolvedContact {
    std::string id;
    std::string displayName;
    std::optional<std::string> thumbnailImageData;
};

std::size_t codePointCount(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string joinedNames(const std::vector<std::string>& names) {
    std::string joined;
    for (std::size_t i = 0; i < std::min<std::size_t>(names.size(), 3); ++i) {
        if (i) joined += ", ";
        joined += names[i];
    }
    if (names.size() > 3) joined += " +" + std::to_string(names.size() - 3);
    return joined;
}

}  // namespace

ContactsAccessDenied::ContactsAccessDenied()
    : std::runtime_error(platform::linuxWording(
          "Contacts access is off. You can enable Velmora Local in System Settings to show names and photos.")) {}

MacMessagesContactsAccessState MacMessagesContactsAccessState::mapped(ContactsAuthorization status) {
    switch (status) {
    case ContactsAuthorization::notDetermined: return of(Kind::notRequested);
    case ContactsAuthorization::restricted:
    case ContactsAuthorization::denied: return of(Kind::denied);
    case ContactsAuthorization::authorized: return of(Kind::available);
    case ContactsAuthorization::unknown: break;
    }
    return unavailable(platform::linuxWording("This version of macOS returned an unknown Contacts permission state."));
}

MacMessagesContactResolver::MacMessagesContactResolver(std::shared_ptr<ContactsSource> source)
    : source_(source ? std::move(source) : std::make_shared<NoContactsSource>()) {}

std::optional<std::string> MacMessagesContactResolver::normalizedHandle(std::string_view handle) {
    const std::string trimmed = text::trimmed(handle);
    if (trimmed.empty()) return std::nullopt;
    if (trimmed.find('@') != std::string::npos) return "email:" + text::lowercased(trimmed);
    std::string digits = text::numericCharacters(trimmed);
    std::size_t count = codePointCount(digits);
    if (count == 11 && digits.front() == '1') {
        digits.erase(0, 1);
        --count;
    }
    if (count < 7) return std::nullopt;
    return "phone:" + digits;
}

std::string MacMessagesContactResolver::resolvedDisplayName(const ContactCard& contact) {
    if (std::string name = text::trimmed(contact.formattedName); !name.empty()) return name;
    if (std::string nickname = text::trimmed(contact.nickname); !nickname.empty()) return nickname;
    return text::trimmed(contact.organization);
}

std::string MacMessagesContactResolver::conversationDisplayName(const MacMessagesConversation& conversation,
                                                                const std::vector<std::string>& contactNames) {
    if (conversation.participantCount <= 1) return contactNames.empty() ? conversation.displayTitle : contactNames.front();
    const std::string title = text::trimmed(conversation.displayTitle);
    const bool looksLikeHandle = normalizedHandle(title).has_value();
    const bool looksLikeChatIdentifier = text::lowercased(title).starts_with("chat");
    if (!title.empty() && title != "Conversation" && !looksLikeHandle && !looksLikeChatIdentifier) return title;
    if (!contactNames.empty()) return joinedNames(contactNames);
    // An unnamed group without contact names is named by its people's handles, never by the
    // database's own identifier ("chat8765...").
    std::vector<std::string> handles;
    for (const auto& handle : conversation.participantHandles)
        if (std::string trimmed = text::trimmed(handle); !trimmed.empty()) handles.push_back(std::move(trimmed));
    return handles.empty() ? std::string("Conversation") : joinedNames(handles);
}

void MacMessagesContactResolver::requestAccess() const {
    if (!source_->requestAccess()) throw ContactsAccessDenied();
}

std::map<std::int64_t, MacMessagesContactPresentation> MacMessagesContactResolver::presentations(
    const std::vector<MacMessagesConversation>& conversations) const {
    if (source_->authorizationStatus() != ContactsAuthorization::authorized) throw ContactsAccessDenied();

    std::map<std::string, std::vector<ResolvedContact>> index;
    for (const ContactCard& contact : source_->allContacts()) {
        const std::string name = resolvedDisplayName(contact);
        if (name.empty()) continue;
        std::vector<std::string> keys;
        auto addKey = [&keys](std::string_view value) {
            if (auto key = normalizedHandle(value); key && std::find(keys.begin(), keys.end(), *key) == keys.end()) {
                keys.push_back(std::move(*key));
            }
        };
        for (const auto& phone : contact.phoneNumbers) addKey(phone);
        for (const auto& email : contact.emailAddresses) addKey(email);
        for (const auto& key : keys) index[key].push_back({contact.identifier, name, contact.thumbnailImageData});
    }

    std::map<std::int64_t, MacMessagesContactPresentation> result;
    for (const MacMessagesConversation& conversation : conversations) {
        MacMessagesContactPresentation presentation;
        presentation.conversationID = conversation.id;
        std::set<std::string> seen;
        for (const auto& handle : conversation.participantHandles) {
            const auto key = normalizedHandle(handle);
            if (!key) continue;
            const auto found = index.find(*key);
            if (found == index.end()) continue;
            for (const ResolvedContact& contact : found->second) {
                if (!seen.insert(contact.id).second) continue;
                presentation.contactNames.push_back(contact.displayName);
                presentation.contactIdentifiers.push_back(contact.id);
                if (contact.thumbnailImageData && presentation.thumbnailImageData.size() < 3) {
                    presentation.thumbnailImageData.push_back(*contact.thumbnailImageData);
                }
            }
        }
        presentation.displayName = conversationDisplayName(conversation, presentation.contactNames);
        result.insert_or_assign(conversation.id, std::move(presentation));
    }
    return result;
}

}  // namespace velmora::messages

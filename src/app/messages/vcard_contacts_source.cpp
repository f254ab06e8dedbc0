#include "app/messages/vcard_contacts_source.h"

#include <stdexcept>

#include "lifecontext/vcard_contacts.h"
#include "platform/outside_file.h"

namespace velmora::app {

using velmora::messages::ContactCard;
using velmora::messages::ContactsAuthorization;

VCardContactsSource::VCardContactsSource(std::filesystem::path dataHome) : dataHome_(std::move(dataHome)) {}

ContactsAuthorization VCardContactsSource::authorizationStatus() const {
    const auto files = lifecontext::vcard::contactFiles(dataHome_);
    if (files.empty()) return ContactsAuthorization::notDetermined;
    for (const auto& file : files) {
        try {
            (void)platform::OutsideFile::open(file, lifecontext::vcard::kMaxFileBytes);
            return ContactsAuthorization::authorized;
        } catch (const platform::OutsideFileError&) {
        }
    }
    return ContactsAuthorization::denied;
}

bool VCardContactsSource::requestAccess() {
    // Nothing to allow: the user has no address book here yet, which no grant changes.
    if (lifecontext::vcard::contactFiles(dataHome_).empty()) {
        throw std::runtime_error("No contact files (.vcf) were found in " + (dataHome_ / "contacts").string() +
                                 ". Save your address book there as a .vcf file to show names and photos.");
    }
    return authorizationStatus() == ContactsAuthorization::authorized;
}

std::vector<ContactCard> VCardContactsSource::allContacts() const {
    std::vector<ContactCard> cards;
    std::size_t photoBytes = 0;
    for (const auto& file : lifecontext::vcard::contactFiles(dataHome_)) {
        std::vector<lifecontext::VCardContact> contacts;
        try {
            contacts = lifecontext::vcard::readFile(file);
        } catch (const std::exception&) {
            continue;  // one unreadable or oversized book does not hide the others
        }
        for (auto& contact : contacts) {
            ContactCard card;
            card.identifier = std::move(contact.uid);
            card.formattedName = std::move(contact.formattedName);
            card.nickname = contact.nickname.value_or("");
            card.organization = contact.organization.value_or("");
            card.phoneNumbers = std::move(contact.phoneNumbers);
            card.emailAddresses = std::move(contact.emailAddresses);
            // Pictures stay in memory while the companion shows them: past a budget for all the
            // books together, the rest of the cards go without.
            if (contact.photo && photoBytes + contact.photo->size() <= kMaxPhotoBytesTotal) {
                photoBytes += contact.photo->size();
                card.thumbnailImageData = std::move(contact.photo);
            }
            cards.push_back(std::move(card));
        }
    }
    return cards;
}

}  // namespace velmora::app

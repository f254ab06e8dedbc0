#pragma once
#include <filesystem>

#include "messages/contact_resolver.h"

namespace velmora::app {

// The user's address books as vCard files (dataHome/contacts, where the desktop's contacts
// applications keep them). Reading them needs no grant here: readable files count as allowed,
// files that exist but cannot be read as refused, and no files as never asked. Asking with no
// file there fails with a sentence saying where to put them. Cards keep the pictures written
// into them, up to kMaxPhotoBytesTotal for all the books.
class VCardContactsSource final : public velmora::messages::ContactsSource {
public:
    static constexpr std::size_t kMaxPhotoBytesTotal = 32 * 1024 * 1024;

    explicit VCardContactsSource(std::filesystem::path dataHome);
    velmora::messages::ContactsAuthorization authorizationStatus() const override;
    bool requestAccess() override;
    std::vector<velmora::messages::ContactCard> allContacts() const override;

private:
    std::filesystem::path dataHome_;
};

}  // namespace velmora::app

#pragma once
#include <filesystem>
#include <mutex>

#include "platform/keychain.h"

namespace velmora::platform {

// Generic passwords as Secret Service items (libsecret) with the attributes
// "service" and "account", in the default collection.
//
// The Secret Service replaces an item when one with the same attributes is stored, so
// add() checks for an existing item under a lock that is held across processes (flock on
// lockFile); that keeps "duplicate" meaningful and an existing key is never replaced.
class SecretServiceKeychain final : public GenericPasswordKeychain {
public:
    // lockFile defaults to a file in $XDG_RUNTIME_DIR, else in the preferences folder.
    explicit SecretServiceKeychain(std::filesystem::path lockFile = {});

    std::optional<std::string> find(std::string_view service, std::string_view account) override;
    void add(std::string_view service, std::string_view account, std::string_view value) override;
    void update(std::string_view service, std::string_view account, std::string_view value) override;
    bool remove(std::string_view service, std::string_view account) override;

private:
    void store(std::string_view service, std::string_view account, std::string_view value);

    std::filesystem::path lockFile_;
    std::mutex mutex_;
};

}  // namespace velmora::platform

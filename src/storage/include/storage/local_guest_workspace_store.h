#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/user_defaults.h"
#include "records/json_coding.h"

namespace velmora::storage {

// Which guest owner key is in use, and which earlier guest keys each account took over at
// sign-in. Kept in the preferences under "local.guest-workspace.v1"; holds no personal data.
class LocalGuestWorkspaceStore final {
public:
    static constexpr const char* kDefaultsKey = "local.guest-workspace.v1";

    struct State {
        std::string currentOwner;
        // Keyed by the owner component of the account identifier, keys in claim order.
        std::map<std::string, std::vector<std::string>> claimedOwners;

        bool operator==(const State&) const = default;
        static State fromJSON(const records::Json& json, std::string_view path = {});
        records::Json toJSON() const;
    };

    explicit LocalGuestWorkspaceStore(std::shared_ptr<platform::UserDefaults> defaults);

    // "local-guest-" followed by a fresh upper-case UUID.
    static std::string makeGuestOwnerKey();

    // The stored state, or a fresh one (not written) when there is none. Stored data that
    // does not read fails and is left as it is.
    State load() const;
    void save(const State& state) const;
    // The current guest key moves to the account and a new guest key takes its place; a key
    // the account already claimed changes nothing; any other key fails with
    // std::errc::permission_denied.
    void claim(const std::string& ownerKey, const std::string& accountID) const;
    std::vector<std::string> claimedOwnerKeys(const std::string& accountID) const;

private:
    std::shared_ptr<platform::UserDefaults> defaults_;
};

}  // namespace velmora::storage

#include "storage/local_guest_workspace_store.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "platform/crypto.h"
#include "storage/protected_local_data_store.h"

namespace velmora::storage {

using records::Json;

LocalGuestWorkspaceStore::State LocalGuestWorkspaceStore::State::fromJSON(const Json& json, std::string_view path) {
    const records::ObjectReader object(json, std::string(path));
    State state;
    state.currentOwner = object.string("currentOwner");
    const records::ObjectReader claimed(object.required("claimedOwners"), object.pathTo("claimedOwners"));
    for (const auto& [account, keys] : claimed.json().items()) {
        state.claimedOwners[account] = records::readList(keys, claimed.pathTo(account), records::readString);
    }
    return state;
}

Json LocalGuestWorkspaceStore::State::toJSON() const {
    Json claimed = Json::object();
    for (const auto& [account, keys] : claimedOwners) claimed[account] = keys;
    return Json{{"currentOwner", currentOwner}, {"claimedOwners", claimed}};
}

LocalGuestWorkspaceStore::LocalGuestWorkspaceStore(std::shared_ptr<platform::UserDefaults> defaults)
    : defaults_(std::move(defaults)) {}

std::string LocalGuestWorkspaceStore::makeGuestOwnerKey() {
    std::string bytes = platform::crypto::randomBytes(16);
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string out = "local-guest-";
    char hex[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(bytes[i]));
        out += hex;
    }
    return out;
}

LocalGuestWorkspaceStore::State LocalGuestWorkspaceStore::load() const {
    const auto stored = defaults_->value(kDefaultsKey);
    if (!stored) return State{makeGuestOwnerKey(), {}};
    // A value that is not data at all is as unreadable as data that does not decode.
    const std::string bytes = records::readString(*stored, kDefaultsKey);
    return State::fromJSON(records::parseJSON(bytes));
}

void LocalGuestWorkspaceStore::save(const State& state) const { defaults_->setData(kDefaultsKey, state.toJSON().dump()); }

void LocalGuestWorkspaceStore::claim(const std::string& ownerKey, const std::string& accountID) const {
    State state = load();
    auto& claimed = state.claimedOwners[ProtectedLocalDataStore::ownerComponent(accountID)];
    if (std::find(claimed.begin(), claimed.end(), ownerKey) != claimed.end()) return;
    if (ownerKey != state.currentOwner) {
        throw std::system_error(std::make_error_code(std::errc::permission_denied),
                                "This guest workspace is no longer the current one");
    }
    claimed.push_back(ownerKey);
    state.currentOwner = makeGuestOwnerKey();
    save(state);
}

std::vector<std::string> LocalGuestWorkspaceStore::claimedOwnerKeys(const std::string& accountID) const {
    const State state = load();
    const auto found = state.claimedOwners.find(ProtectedLocalDataStore::ownerComponent(accountID));
    return found == state.claimedOwners.end() ? std::vector<std::string>{} : found->second;
}

}  // namespace velmora::storage

#pragma once
#include <memory>
#include <optional>
#include <stdexcept>

#include "vault/local_data_vault.h"

namespace velmora::app {

// The published vault, shared and never changed in place: publishing moves it in without a
// copy, and a worker that holds it keeps reading it while the next one is published. Reads
// like the optional it stands for; converting to that optional copies the vault, so it is asked
// for by name.
class PublishedVault {
public:
    PublishedVault() = default;
    PublishedVault(std::nullopt_t) {}  // NOLINT(google-explicit-constructor): reads like optional
    PublishedVault(std::optional<vault::LocalDataVault> vault)  // NOLINT(google-explicit-constructor)
        : shared_(vault ? std::make_shared<const vault::LocalDataVault>(std::move(*vault)) : nullptr) {}

    explicit operator bool() const { return shared_ != nullptr; }
    bool has_value() const { return shared_ != nullptr; }
    const vault::LocalDataVault& operator*() const { return *shared_; }
    const vault::LocalDataVault* operator->() const { return shared_.get(); }
    const vault::LocalDataVault* get() const { return shared_.get(); }
    const vault::LocalDataVault& value() const {
        if (!shared_) throw std::bad_optional_access();
        return *shared_;
    }
    vault::LocalDataVault value_or(vault::LocalDataVault fallback) const { return shared_ ? *shared_ : fallback; }
    // Explicit: a copy of the vault grows with the user's data and must never happen unseen.
    explicit operator std::optional<vault::LocalDataVault>() const {
        return shared_ ? std::optional<vault::LocalDataVault>(*shared_) : std::nullopt;
    }
    const std::shared_ptr<const vault::LocalDataVault>& shared() const { return shared_; }
    // Hands over this holder's share, leaving it empty.
    std::shared_ptr<const vault::LocalDataVault> release() { return std::move(shared_); }

private:
    std::shared_ptr<const vault::LocalDataVault> shared_;
};

}  // namespace velmora::app

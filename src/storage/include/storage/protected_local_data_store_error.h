#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace velmora::storage {

// Failures of the protected store, each with its fixed user-facing sentence as what().
class ProtectedLocalDataStoreError final : public std::runtime_error {
public:
    enum class Kind { keychainFailure, invalidKey, invalidEnvelope, authenticationFailed, verificationFailed };

    static ProtectedLocalDataStoreError keychainFailure(std::int32_t status);
    static ProtectedLocalDataStoreError invalidKey();
    static ProtectedLocalDataStoreError invalidEnvelope();
    static ProtectedLocalDataStoreError authenticationFailed();
    static ProtectedLocalDataStoreError verificationFailed();

    Kind kind() const noexcept { return kind_; }
    // The keychain status of keychainFailure; 0 for the other kinds.
    std::int32_t status() const noexcept { return status_; }

    // Equal by kind and status.
    friend bool operator==(const ProtectedLocalDataStoreError& a, const ProtectedLocalDataStoreError& b) {
        return a.kind_ == b.kind_ && a.status_ == b.status_;
    }

private:
    ProtectedLocalDataStoreError(Kind kind, std::int32_t status, const std::string& message);
    Kind kind_;
    std::int32_t status_;
};

}  // namespace velmora::storage

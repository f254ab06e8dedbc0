#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vault/local_data_vault.h"

namespace velmora::vault {

// A stored vault (or one of its records) that cannot be decoded. what() is the sentence
// shown to the user; detail() says what was wrong, for logs and tests.
class LocalDataVaultCodingError final : public std::runtime_error {
public:
    explicit LocalDataVaultCodingError(std::string detail);
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// Keys follow the field order. Absent optional values are left out and read back from a
// missing key or null. Enumerations are read exactly; an unknown name fails the record.
nlohmann::ordered_json encodeJSON(const LocalTolvaTrait& trait);
nlohmann::ordered_json encodeJSON(const LocalDataVaultDocument& document);
nlohmann::ordered_json encodeJSON(const LocalDataVaultSourceBackup& source);
nlohmann::ordered_json encodeJSON(const LocalDataVault& vault);

LocalTolvaTrait decodeTolvaTrait(const nlohmann::ordered_json& json);
LocalDataVaultDocument decodeVaultDocument(const nlohmann::ordered_json& json);
LocalDataVaultSourceBackup decodeVaultSource(const nlohmann::ordered_json& json);
LocalDataVault decodeVault(const nlohmann::ordered_json& json);

// The stored text of a vault, and back (throws LocalDataVaultCodingError).
std::string encodeVaultText(const LocalDataVault& vault);
LocalDataVault decodeVaultText(std::string_view text);

}  // namespace velmora::vault

#pragma once
#include <optional>
#include <string_view>

#include "records/enum_coding.h"
#include "records/profile_data_payloads.h"

namespace velmora::vault {

// The connected-app providers of the account records, stored by their upper-case wire names.
using records::ConnectionProvider;
using records::label;

inline constexpr auto kAllConnectionProviders = records::allCases<ConnectionProvider>();

inline constexpr std::string_view rawValue(ConnectionProvider provider) { return records::rawValue(provider); }
// Exact lookup by wire name.
inline constexpr std::optional<ConnectionProvider> connectionProviderFromRawValue(std::string_view raw) {
    return records::fromRawValue<ConnectionProvider>(raw);
}

}  // namespace velmora::vault

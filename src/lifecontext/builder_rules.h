#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lifecontext/life_context_builder.h"

// Rules every source builder shares: the form of a source and of its documents.
namespace velmora::lifecontext::builder::detail {

std::string joined(const std::vector<std::string>& parts, std::string_view separator);
inline std::string count(long long value) { return std::to_string(value); }
inline const char* plural(long long value) { return value == 1 ? "" : "s"; }

// A document of the source with sourceID, kind, title and provider filled in.
vault::LocalDataVaultDocument document(LocalLifeContextSource source, std::string id, std::string title,
                                       std::optional<std::string> subtitle, std::string preview,
                                       std::vector<std::string> bodyLines, std::vector<std::string> tags,
                                       std::optional<Date> updatedAt);

// The source around its documents. Document ids that repeat within the source get "-2",
// "-3", ... so each stays addressable.
vault::LocalDataVaultSourceBackup source(LocalLifeContextSource which, std::string subtitle, long long recordCount,
                                         std::string summary, std::vector<vault::LocalDataVaultDocument> documents,
                                         Date syncedAt);

}  // namespace velmora::lifecontext::builder::detail

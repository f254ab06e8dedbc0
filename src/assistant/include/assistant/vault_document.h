#pragma once
#include <string_view>

#include "vault/local_data_vault_document.h"
#include "vault/local_data_vault_source_kind.h"

// The vault's common context document as the turn pipeline reads it.
namespace velmora::assistant {

using vault::LocalDataVaultDocument;
using vault::LocalDataVaultSourceKind;

// Source identifier of the per-turn world-model cards.
inline constexpr std::string_view kWorldModelSourceID = "local-world-model";

}  // namespace velmora::assistant

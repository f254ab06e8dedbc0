#pragma once
#include <memory>
#include <optional>

#include "app/chat/chat_facet.h"
#include "relationships/people_vault_index.h"
#include "vault/local_data_vault.h"
#include "vault/local_data_vault_search.h"
#include "worldmodel/personal_world_model.h"
#include "worldmodel/world_context_compiler.h"

namespace velmora::app {

// The indexes a turn's context is gathered from, built once per published generation and
// shared by the private lane and the runtime self-probe.
struct ChatFacet::ContextCache {
    quint64 generation = 0;
    // Shared with the published state: copying either grows with the user's data.
    std::shared_ptr<const vault::LocalDataVault> vault;
    std::unique_ptr<vault::LocalDataVaultSearchIndex> vaultIndex;
    std::unique_ptr<relationships::PeopleVaultIndex> peopleIndex;
    std::shared_ptr<const worldmodel::PersonalWorldModel> worldModel;
    std::unique_ptr<worldmodel::PersonalWorldContextIndex> worldIndex;
};

}  // namespace velmora::app

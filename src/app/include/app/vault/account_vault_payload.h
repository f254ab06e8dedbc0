#pragma once
#include "account/account_payloads.h"
#include "vault/local_data_vault_builder.h"

namespace velmora::app {

// The account server's share of the vault as the vault's builder reads it: the profile's
// details, the traits, memories, connected apps' data and the threads with their messages
// oldest first.
vault::LocalDataVaultAccountPayload vaultAccountPayload(const account::LocalDataVaultSyncPayload& payload);

}  // namespace velmora::app

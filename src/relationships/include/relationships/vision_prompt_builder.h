#pragma once
#include "relationships/replay_records.h"
#include "vault/local_data_vault_document.h"

namespace velmora::relationships {

class RelationshipVisionPromptBuilder {
public:
    // The instruction and system texts of a photo reading.
    static const char* const kPrompt;
    static const char* const kSystemPrompt;

    // The vault note of a photo reading the user reviewed and approved.
    static vault::LocalDataVaultDocument reviewedDocument(const RelationshipVisionDraft& draft,
                                                          const RelationshipPerson& person);
};

}  // namespace velmora::relationships

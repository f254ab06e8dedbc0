#pragma once
#include <optional>
#include <string>
#include <vector>

#include "assistant/personal_signals.h"
#include "assistant/vault_document.h"

namespace velmora::assistant {

// A turn's saved local evidence: lines without bullets.
struct LocalPromptEvidence {
    std::vector<std::string> profile;
    std::vector<std::string> signals;
    std::vector<std::string> vault;
    bool operator==(const LocalPromptEvidence&) const = default;

    // A labelled block that frames the lines as data; never longer than the limit,
    // empty when nothing fits.
    std::string rendered(int characterLimit) const;
};

namespace AssistantPromptBuilder {

struct ContextPackInput {
    ConversationSource source;
    AssistantTurnIntent intent;
    AssistantMode mode;
    AssistantMemoryPolicy memoryPolicy;
    AssistantDepthProfile depthProfile;
    const std::vector<PersonalSignalCandidate>& selectedSignals;
    const std::vector<LocalDataVaultDocument>& vaultDocuments;
    const std::optional<LocalModelDescriptor>& activeModel;
    bool isRemoteReply;
};

LocalContextPack makeContextPack(const ContextPackInput& input);

}  // namespace AssistantPromptBuilder
}  // namespace velmora::assistant

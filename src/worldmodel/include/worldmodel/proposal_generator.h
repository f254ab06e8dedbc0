#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "inference/assistant_execution_policy.h"
#include "worldmodel/personal_world_model.h"

namespace velmora::worldmodel {

// One non-streaming private request: the user message, a system prompt and extra context.
struct LocalModelRequest {
    std::string content;
    std::string conversationID;
    std::string systemPrompt;
    std::string extraContext;
};

// The on-device model as the proposal generator asks it; the inference transport satisfies it.
class LocalModelAsking {
public:
    virtual ~LocalModelAsking() = default;
    // Blocks until the whole answer is there. Throws the transport's own failure unchanged
    // (model missing, deadline, cancellation through stop, empty answer, channel errors).
    virtual std::string ask(const LocalModelRequest& request, std::stop_token stop) = 0;
};

// The generator found the on-device model unavailable; what() is the sentence shown.
class LocalWorldModelProposalGeneratorError final : public std::runtime_error {
public:
    enum class Kind {
        runtimeUnavailable,     // before any work started
        localGemmaUnavailable,  // it went away while the request was being prepared
    };
    explicit LocalWorldModelProposalGeneratorError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// Asks a language model for proposed world-model changes.
class PersonalWorldModelProposalGenerating {
public:
    virtual ~PersonalWorldModelProposalGenerating() = default;
    virtual const inference::AssistantExecutionPolicy& executionPolicy() const = 0;
    virtual bool hasRemoteServiceDependency() const = 0;
    // The decoded proposals of the model's answer, in its order. Blocks; cancellable.
    virtual std::vector<WorldModelMutationProposal> proposals(const PersonalWorldModel& model,
                                                              const std::set<std::string>& newEvidenceIDs,
                                                              const std::string& conversationID,
                                                              std::stop_token stop = {}) = 0;
};

// Sends the newest evidence and a bounded digest of the model to the on-device model and
// decodes its answer. Validates and applies nothing.
class LocalWorldModelProposalGenerator final : public PersonalWorldModelProposalGenerating {
public:
    static constexpr std::size_t kMaximumContextBytes = 98304;
    static const std::string& systemPrompt();
    static constexpr std::string_view kRequestLine =
        "Review the bounded evidence and return only a schema-version-1 JSON proposal envelope.";
    static constexpr std::string_view kUnavailableSentence =
        "Tolva's on-device brain is temporarily unavailable. Private reflection stayed local and will try again later.";

    // isAvailable answers whether the on-device model can run now (service present, model installed).
    LocalWorldModelProposalGenerator(std::shared_ptr<LocalModelAsking> localService, std::function<bool()> isAvailable);

    const inference::AssistantExecutionPolicy& executionPolicy() const override { return executionPolicy_; }
    bool hasRemoteServiceDependency() const override { return false; }
    std::vector<WorldModelMutationProposal> proposals(const PersonalWorldModel& model,
                                                      const std::set<std::string>& newEvidenceIDs,
                                                      const std::string& conversationID,
                                                      std::stop_token stop = {}) override;

    // Compact JSON with sorted keys: the newest 12 new evidence records, 24 entities, 16 beliefs,
    // 8 events and 6 episodes. When the text would exceed the byte budget, the oldest records are
    // dropped (new evidence first) until it fits, so a grown model cannot stop every later run.
    static std::string boundedContext(const PersonalWorldModel& model, const std::set<std::string>& newEvidenceIDs,
                                      std::size_t maximumBytes = kMaximumContextBytes);

private:
    inference::AssistantExecutionPolicy executionPolicy_;
    std::shared_ptr<LocalModelAsking> localService_;
    std::function<bool()> isAvailable_;
};

}  // namespace velmora::worldmodel

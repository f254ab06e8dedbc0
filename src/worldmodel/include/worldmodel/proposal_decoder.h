#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "worldmodel/world_model_mutation_proposal.h"

namespace velmora::worldmodel {

// The outer object of the local model's answer.
struct WorldModelProposalEnvelope {
    std::int64_t schemaVersion = 1;
    std::vector<WorldModelMutationProposal> proposals;
    friend bool operator==(const WorldModelProposalEnvelope&, const WorldModelProposalEnvelope&) = default;
};

void to_json(nlohmann::ordered_json& out, const WorldModelProposalEnvelope& value);
void from_json(const nlohmann::ordered_json& in, WorldModelProposalEnvelope& value);

// The decoder's own refusals; what() is the fixed sentence.
class WorldModelProposalDecodingError final : public std::runtime_error {
public:
    enum class Kind { payloadTooLarge, missingJSONObject, unsupportedSchema, tooManyProposals };

    explicit WorldModelProposalDecodingError(Kind kind);
    Kind kind() const noexcept { return kind_; }
    friend bool operator==(const WorldModelProposalDecodingError& a, const WorldModelProposalDecodingError& b) {
        return a.kind_ == b.kind_;
    }

private:
    Kind kind_;
};

// Turns the local model's free-text answer into its proposals, bounded in size and count.
namespace WorldModelProposalDecoder {

inline constexpr std::size_t kMaximumAnswerBytes = 131072;
inline constexpr std::int64_t kSupportedSchemaVersion = 1;
inline constexpr std::size_t kMaximumProposals = 16;

// The proposals of the one JSON envelope between the first "{" and the last "}", in order.
// Throws WorldModelProposalDecodingError, or WorldModelDecodingError when the JSON is not a
// readable envelope (its path names the offending key, or the byte where the syntax broke;
// the answer's text is never quoted in the error).
std::vector<WorldModelMutationProposal> decode(std::string_view text);

}  // namespace WorldModelProposalDecoder
}  // namespace velmora::worldmodel

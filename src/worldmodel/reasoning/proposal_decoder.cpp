#include "worldmodel/proposal_decoder.h"

#include <string>

#include "worldmodel/json_fields.h"

namespace velmora::worldmodel {
namespace {

std::string_view sentence(WorldModelProposalDecodingError::Kind kind) {
    using Kind = WorldModelProposalDecodingError::Kind;
    switch (kind) {
        case Kind::payloadTooLarge: return "The local reflection result exceeded its bounded size.";
        case Kind::missingJSONObject: return "The local reflection result did not contain a proposal object.";
        case Kind::unsupportedSchema: return "The local reflection result used an unsupported schema.";
        case Kind::tooManyProposals: return "The local reflection result proposed too many changes at once.";
    }
    return {};
}

}  // namespace

WorldModelProposalDecodingError::WorldModelProposalDecodingError(Kind kind)
    : std::runtime_error(std::string(sentence(kind))), kind_(kind) {}

void to_json(nlohmann::ordered_json& out, const WorldModelProposalEnvelope& value) {
    out = nlohmann::ordered_json::object();
    out["schemaVersion"] = value.schemaVersion;
    out["proposals"] = value.proposals;
}

void from_json(const nlohmann::ordered_json& in, WorldModelProposalEnvelope& value) {
    json::object(in, "envelope");
    value.schemaVersion = json::requiredInteger(in, "schemaVersion");
    value.proposals = json::records<WorldModelMutationProposal>(json::required(in, "proposals"), "proposals");
}

namespace WorldModelProposalDecoder {

std::vector<WorldModelMutationProposal> decode(std::string_view text) {
    using Kind = WorldModelProposalDecodingError::Kind;
    if (text.size() > kMaximumAnswerBytes) throw WorldModelProposalDecodingError(Kind::payloadTooLarge);
    const auto first = text.find('{');
    const auto last = text.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || last < first) {
        throw WorldModelProposalDecodingError(Kind::missingJSONObject);
    }
    const std::string_view slice = text.substr(first, last - first + 1);

    nlohmann::ordered_json document;
    try {
        document = nlohmann::ordered_json::parse(slice.begin(), slice.end());
    } catch (const nlohmann::json::parse_error& error) {
        // The parser's own message quotes the input, which may echo personal evidence.
        throw WorldModelDecodingError(WorldModelDecodingError::Problem::malformedJSON, "byte " + std::to_string(error.byte));
    } catch (const nlohmann::json::exception&) {
        // A number too large for any numeric type, for one.
        throw WorldModelDecodingError(WorldModelDecodingError::Problem::malformedJSON, "a number out of range");
    }
    const auto envelope = document.get<WorldModelProposalEnvelope>();
    if (envelope.schemaVersion != kSupportedSchemaVersion) throw WorldModelProposalDecodingError(Kind::unsupportedSchema);
    if (envelope.proposals.size() > kMaximumProposals) throw WorldModelProposalDecodingError(Kind::tooManyProposals);
    return envelope.proposals;
}

}  // namespace WorldModelProposalDecoder
}  // namespace velmora::worldmodel

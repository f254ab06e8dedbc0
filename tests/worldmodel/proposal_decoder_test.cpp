#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "worldmodel/json_fields.h"
#include "worldmodel/proposal_decoder.h"

namespace velmora::worldmodel {
namespace {

using Kind = WorldModelProposalDecodingError::Kind;

std::string proposalJSON(const std::string& id, const std::string& extra = "") {
    return R"({"id":")" + id +
           R"(","operation":"createEntity","reason":"Seen twice","evidenceIDs":["e1"],)"
           R"("contradictingEvidenceIDs":[],"confidence":0.6,"requiresUserConfirmation":false,)"
           R"("provenance":{"source":"local-consolidation","consolidatorVersion":"living-world-model-v1",)"
           R"("modelVersion":"local-runtime"},"timestamp":"2025-03-14T09:30:00Z","targetID":null,)"
           R"("entity":{"id":"ent-1","type":"place","canonicalName":"Lisbon","aliases":[]})" +
           extra + "}";
}

std::string envelope(int count, int schema = 1, const std::string& extra = "") {
    std::string out = R"({"schemaVersion":)" + std::to_string(schema) + R"(,"proposals":[)";
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + proposalJSON("p" + std::to_string(i), extra);
    return out + "]}";
}

// What decoding a text gives: the number of proposals, or the failure's kind.
struct Outcome {
    std::optional<std::size_t> count;
    std::optional<Kind> own;
    bool jsonError = false;
};

Outcome decodeOutcome(const std::string& text) {
    try {
        return {WorldModelProposalDecoder::decode(text).size(), std::nullopt, false};
    } catch (const WorldModelProposalDecodingError& error) {
        return {std::nullopt, error.kind(), false};
    } catch (const WorldModelDecodingError&) {
        return {std::nullopt, std::nullopt, true};
    }
}

std::string padded(const std::string& json, std::size_t totalBytes) {
    return json + std::string(totalBytes - json.size(), ' ');
}

TEST(ProposalDecoderTest, AnswersGiveProposalsOrNamedFailures) {
    const std::string valid = envelope(2);
    std::string threeByteCharacters;
    for (int i = 0; i < 43691; ++i) threeByteCharacters += "\xE2\x82\xAC";  // U+20AC, 131073 bytes
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::size_t> count;
        std::optional<Kind> own;
        bool jsonError;
    };
    const Case cases[] = {
        {"valid", valid, 2, std::nullopt, false},
        {"empty proposals", envelope(0), 0, std::nullopt, false},
        {"prose around", "Here you go:\n" + valid + "\nHope that helps.", 2, std::nullopt, false},
        {"fenced block", "```json\n" + valid + "\n```", 2, std::nullopt, false},
        {"exactly the limit", padded(valid, 131072), 2, std::nullopt, false},
        {"one byte over", padded(valid, 131073), std::nullopt, Kind::payloadTooLarge, false},
        {"bytes not characters", threeByteCharacters, std::nullopt, Kind::payloadTooLarge, false},
        {"empty text", "", std::nullopt, Kind::missingJSONObject, false},
        {"no closing brace", "{\"schemaVersion\":1", std::nullopt, Kind::missingJSONObject, false},
        {"brace order reversed", "} then {", std::nullopt, Kind::missingJSONObject, false},
        {"truncated answer", valid.substr(0, valid.size() / 2) + "}", std::nullopt, std::nullopt, true},
        {"two objects", valid + " " + valid, std::nullopt, std::nullopt, true},
        {"brace in prose first", "Use {this} format: " + valid, std::nullopt, std::nullopt, true},
        {"schema 2", envelope(1, 2), std::nullopt, Kind::unsupportedSchema, false},
        {"schema 2 with malformed proposal", envelope(1, 2, R"(,"confidence":"high")"), std::nullopt, std::nullopt,
         true},
        {"schema 2 and 17 proposals", envelope(17, 2), std::nullopt, Kind::unsupportedSchema, false},
        {"16 proposals", envelope(16), 16, std::nullopt, false},
        {"17 proposals", envelope(17), std::nullopt, Kind::tooManyProposals, false},
        {"missing proposals", R"({"schemaVersion":1})", std::nullopt, std::nullopt, true},
        {"schema as text", R"({"schemaVersion":"1","proposals":[]})", std::nullopt, std::nullopt, true},
        {"schema as float", R"({"schemaVersion":1.0,"proposals":[]})", std::nullopt, std::nullopt, true},
        {"capitalised operation",
         envelope(1, 1, "").replace(envelope(1).find("createEntity"), 12, "CreateEntity"), std::nullopt,
         std::nullopt, true},
        {"fractional timestamp",
         envelope(1).replace(envelope(1).find("09:30:00Z"), 9, "09:30:00.250Z"), std::nullopt, std::nullopt, true},
        {"date-only timestamp",
         envelope(1).replace(envelope(1).find("2025-03-14T09:30:00Z"), 20, "2025-03-14"), std::nullopt,
         std::nullopt, true},
        {"self entity type", envelope(1).replace(envelope(1).find("\"place\""), 7, "\"self\""), std::nullopt,
         std::nullopt, true},
        {"boolean as string", envelope(1).replace(envelope(1).find("false"), 5, "\"false\""), std::nullopt,
         std::nullopt, true},
        {"unknown keys ignored", envelope(1, 1, R"(,"notes":"x")"), 1, std::nullopt, false},
        {"number beyond any type", R"({"schemaVersion":8888888e28888888888888888888888888888888888888,"proposals":[]})",
         std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases) {
        const Outcome got = decodeOutcome(c.text);
        EXPECT_EQ(got.count, c.count) << c.name;
        EXPECT_EQ(got.own, c.own) << c.name;
        EXPECT_EQ(got.jsonError, c.jsonError) << c.name;
    }
}

TEST(ProposalDecoderTest, KeepsTheModelsOrderAndValuesUnclamped) {
    std::string text = envelope(3);
    text.replace(text.find("0.6"), 3, "1.7");
    const auto proposals = WorldModelProposalDecoder::decode(text);
    ASSERT_EQ(proposals.size(), 3u);
    EXPECT_EQ(proposals[0].id, "p0");
    EXPECT_EQ(proposals[2].id, "p2");
    EXPECT_DOUBLE_EQ(proposals[0].confidence, 1.7);
    EXPECT_FALSE(proposals[0].targetID);
    ASSERT_TRUE(proposals[0].entity);
    EXPECT_EQ(proposals[0].entity->canonicalName, "Lisbon");
}

TEST(ProposalDecoderTest, FailuresCarryTheFixedSentencesAndNeverQuoteTheAnswer) {
    const std::pair<Kind, const char*> sentences[] = {
        {Kind::payloadTooLarge, "The local reflection result exceeded its bounded size."},
        {Kind::missingJSONObject, "The local reflection result did not contain a proposal object."},
        {Kind::unsupportedSchema, "The local reflection result used an unsupported schema."},
        {Kind::tooManyProposals, "The local reflection result proposed too many changes at once."},
    };
    for (const auto& [kind, sentence] : sentences) {
        EXPECT_STREQ(WorldModelProposalDecodingError(kind).what(), sentence);
    }
    try {
        WorldModelProposalDecoder::decode(R"({"secret diary entry": })");
        FAIL() << "expected a decoding error";
    } catch (const WorldModelDecodingError& error) {
        EXPECT_EQ(std::string(error.what()).find("diary"), std::string::npos);
        EXPECT_EQ(error.path().find("diary"), std::string::npos);
        EXPECT_EQ(error.problem(), WorldModelDecodingError::Problem::malformedJSON);
        EXPECT_EQ(error.description().find("diary"), std::string::npos);
    }
}

}  // namespace
}  // namespace velmora::worldmodel

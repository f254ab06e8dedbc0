#include <functional>

#include <gtest/gtest.h>

#include "world_model_samples.h"
#include "worldmodel/json_fields.h"
#include "worldmodel/personal_world_model.h"

namespace velmora::worldmodel {
namespace {

using Json = nlohmann::ordered_json;
using test::at;
using test::fullModel;

PersonalWorldModel decode(const Json& json) { return json.get<PersonalWorldModel>(); }

TEST(WorldModelCoding, RoundTripsEveryField) {
    for (const PersonalWorldModel& model : {fullModel(), PersonalWorldModel::empty("o", at("2025-01-01T00:00:00Z"))}) {
        const std::string text = Json(model).dump();
        EXPECT_EQ(decode(Json::parse(text)), model);
    }
}

TEST(WorldModelCoding, WritesFieldOrderAndLeavesOutEmptyOptionals) {
    const Json json = PersonalWorldModel::empty("o", at("2025-01-01T00:00:00Z"));
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "ownerKey", "evidence", "entities", "relations",
                                              "beliefs", "events", "episodes", "updatedAt"}));

    const Json full = fullModel();
    const Json& belief = full["beliefs"][1];
    EXPECT_FALSE(belief.contains("userVerdict"));
    EXPECT_FALSE(belief.contains("derivation"));
    EXPECT_FALSE(belief.contains("supersedesBeliefID"));
    EXPECT_EQ(belief["supersededByBeliefID"], "b3");
    EXPECT_FALSE(full["evidence"][1]["provenance"].contains("sourceRecordID"));
    EXPECT_EQ(full["evidence"][0]["observedAt"], "2025-03-01T10:00:00Z");
}

TEST(WorldModelCoding, ReadsBeliefWithOrWithoutVerdict) {
    Json belief = Json(fullModel())["beliefs"][0];
    struct Case {
        std::function<void(Json&)> edit;
        std::optional<PersonalBeliefUserVerdict> expected;
    };
    const Case cases[] = {
        {[](Json& b) { b["userVerdict"] = "notForMe"; }, PersonalBeliefUserVerdict::notForMe},
        {[](Json& b) { b.erase("userVerdict"); }, std::nullopt},
        {[](Json& b) { b["userVerdict"] = nullptr; }, std::nullopt},
    };
    for (const auto& c : cases) {
        Json edited = belief;
        c.edit(edited);
        EXPECT_EQ(edited.get<PersonalBelief>().userVerdict, c.expected) << edited.dump();
    }
    belief["userVerdict"] = "Accurate";
    EXPECT_THROW(belief.get<PersonalBelief>(), WorldModelDecodingError);
}

TEST(WorldModelCoding, OneUnreadableNestedRecordMakesTheModelUnreadable) {
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        const char* path;
        WorldModelDecodingError::Problem problem;
    };
    using P = WorldModelDecodingError::Problem;
    const Case cases[] = {
        {"missing content", [](Json& m) { m["evidence"][0].erase("content"); }, "evidence[0].content", P::missingKey},
        {"null required", [](Json& m) { m["entities"][0]["canonicalName"] = nullptr; }, "entities[0].canonicalName", P::nullValue},
        {"number as string", [](Json& m) { m["beliefs"][0]["confidence"] = "0.7"; }, "beliefs[0].confidence", P::wrongType},
        {"string as list", [](Json& m) { m["events"][0]["entityIDs"] = "entity:self"; }, "events[0].entityIDs", P::wrongType},
        {"string as bool", [](Json& m) { m["episodes"][0]["userConfirmed"] = "true"; }, "episodes[0].userConfirmed", P::wrongType},
        {"unknown kind", [](Json& m) { m["evidence"][0]["sourceKind"] = "Calendar"; }, "evidence[0].sourceKind", P::unknownValue},
        {"unknown status", [](Json& m) { m["episodes"][0]["status"] = "paused"; }, "episodes[0].status", P::unknownValue},
        {"fractional date", [](Json& m) { m["updatedAt"] = "2025-03-15T08:00:00.250Z"; }, "updatedAt", P::malformedDate},
        {"payload value", [](Json& m) { m["evidence"][0]["structuredPayload"]["n"] = 3; },
         "evidence[0].structuredPayload", P::wrongType},
        {"derivation source", [](Json& m) { m["relations"][0]["derivation"]["source"] = "LocalConsolidation"; },
         "relations[0].derivation.source", P::unknownValue},
        {"checkpoint key", [](Json& m) { m["consolidationCheckpoint"].erase("latestLearnedSummaries"); },
         "consolidationCheckpoint.latestLearnedSummaries", P::missingKey},
        {"schema as float", [](Json& m) { m["schemaVersion"] = 1.0; }, "schemaVersion", P::wrongType},
        {"parked proposal", [](Json& m) { m["pendingConsolidationProposals"][0]["operation"] = "deleteEverything"; },
         "pendingConsolidationProposals[0].operation", P::unknownValue},
        {"parked draft", [](Json& m) { m["pendingConsolidationProposals"][0]["event"].erase("occurredAt"); },
         "pendingConsolidationProposals[0].event.occurredAt", P::missingKey},
        {"list of strings", [](Json& m) { m["beliefs"][0]["contextTags"] = Json::array({1}); },
         "beliefs[0].contextTags", P::wrongType},
        {"missing list", [](Json& m) { m.erase("relations"); }, "relations", P::missingKey},
    };
    for (const auto& c : cases) {
        Json json = fullModel();
        c.edit(json);
        try {
            decode(json);
            ADD_FAILURE() << c.name << " was read";
        } catch (const WorldModelDecodingError& error) {
            EXPECT_EQ(error.path(), c.path) << c.name;
            EXPECT_EQ(error.problem(), c.problem) << c.name;
            // What went wrong and where, for the log; never a value of the record.
            EXPECT_EQ(error.description(), std::string(WorldModelDecodingError::problemText(c.problem)) + " at " + c.path)
                << c.name;
            EXPECT_STREQ(error.what(), "The data couldn't be read because it isn't in the correct format.");
        }
    }
}

TEST(WorldModelCoding, AbsentOrNullOptionalsAndUnknownKeysRead) {
    Json json = fullModel();
    json["consolidationCheckpoint"] = nullptr;
    json.erase("pendingConsolidationProposals");
    json["entities"][0].erase("derivation");
    json["evidence"][0]["structuredPayload"] = nullptr;
    json["futureField"] = {{"x", 1}};
    json["beliefs"][0]["somethingNew"] = true;
    json["evidence"][0]["confidence"] = 1;  // an integer is a number too

    const PersonalWorldModel model = decode(json);
    EXPECT_FALSE(model.consolidationCheckpoint);
    EXPECT_FALSE(model.pendingConsolidationProposals);
    EXPECT_FALSE(model.entities[0].derivation);
    EXPECT_FALSE(model.evidence[0].structuredPayload);
    EXPECT_EQ(model.evidence[0].confidence, 1.0);
    EXPECT_EQ(model.beliefs[0], fullModel().beliefs[0]);
}

TEST(WorldModelCoding, EqualityNoticesOrderAndNestedChanges) {
    const PersonalWorldModel model = fullModel();
    PersonalWorldModel reordered = model;
    std::swap(reordered.consolidationCheckpoint->consideredEvidenceIDs,
              reordered.consolidationCheckpoint->latestLearnedSummaries);
    EXPECT_NE(model, reordered);
    PersonalWorldModel nested = model;
    nested.pendingConsolidationProposals->front().belief->claim += "!";
    EXPECT_NE(model, nested);
    EXPECT_EQ(model, fullModel());
}

}  // namespace
}  // namespace velmora::worldmodel

#include <gtest/gtest.h>

#include "record_test_support.h"
#include "records/profile_data_payloads.h"

namespace velmora::records {
namespace {

using test::json;
using test::keysOf;

TEST(TraitCategory, NormalisesAndDisplays) {
    const struct {
        const char* text;
        const char* raw;
        const char* display;
        const char* bucket;
    } cases[] = {
        {" outdoor-sports ", "OUTDOOR_SPORTS", "Outdoor Sports", "Outdoor Sports"},
        {"hobby", "HOBBY", "Hobby", "Interests"},
        {"night life", "NIGHT_LIFE", "Night Life", "Night Life"},
        {"", "", "", ""},
        {"preference", "PREFERENCE", "Preference", "Interests"},
        {"Values", "VALUES", "Values", "Values"},
        {"straße", "STRASSE", "Strasse", "Strasse"},
    };
    for (const auto& c : cases) {
        const TraitCategory category(c.text);
        EXPECT_EQ(category.rawValue(), c.raw);
        EXPECT_EQ(category.displayName(), c.display);
        EXPECT_EQ(category.contextBucketDisplayName(), c.bucket);
    }
    EXPECT_EQ(TraitCategory("hobby"), TraitCategory::hobby());
}

TEST(VelmoraTrait, ReadsAndWrites) {
    const auto trait = VelmoraTrait::fromJSON(json(R"({"id":"t","userId":"u","traitId":"d","value":3,
        "trait":{"id":"d","name":"Hiking","category":null}})"));
    EXPECT_EQ(trait.value, 3.0);
    EXPECT_FALSE(trait.trait.category);
    EXPECT_EQ(trait.toJSON()["trait"].dump(), R"({"id":"d","name":"Hiking"})");
    EXPECT_EQ(keysOf(trait.toJSON()), (std::vector<std::string>{"id", "userId", "traitId", "value", "trait"}));
    const char* failing[] = {
        R"({"id":"t","userId":"u","traitId":"d","value":3,"trait":{"id":"d"}})",
        R"({"id":"t","userId":"u","traitId":"d","value":"3","trait":{"id":"d","name":"n"}})",
        R"({"id":"t","userId":"u","traitId":"d","value":3,"trait":{"id":"d","name":"n","category":4}})",
    };
    for (const char* text : failing) EXPECT_THROW(VelmoraTrait::fromJSON(json(text)), DecodingError) << text;
}

TEST(VelmoraMemory, EvidenceMustBeWhole) {
    const auto memory = VelmoraMemory::fromJSON(json(R"({"id":"m","userId":"u","value":"v","source":"s",
        "evidence":{"id":"e","content":"c"}})"));
    EXPECT_EQ(keysOf(memory.toJSON()), (std::vector<std::string>{"id", "userId", "value", "source", "evidence"}));
    EXPECT_THROW(VelmoraMemory::fromJSON(json(R"({"id":"m","userId":"u","value":"v","source":"s","evidence":{"id":"e"}})")),
                 DecodingError);
}

TEST(Connections, ProviderAndStatusAreStrict) {
    const std::string base = R"({"id":"c","userId":"u","provider":"GOOGLE_CALENDAR","status":"CONNECTED",
        "createdAt":"x","updatedAt":"y"})";
    const auto summary = ConnectionSummary::fromJSON(json(base));
    EXPECT_EQ(summary.provider, ConnectionProvider::googleCalendar);
    EXPECT_EQ(label(summary.provider), "Google Calendar");
    EXPECT_FALSE(summary.toJSON().contains("lastSyncedAt"));
    const struct {
        std::string from, to;
    } edits[] = {{"CONNECTED", "SYNCING"}, {"GOOGLE_CALENDAR", "google_calendar"}, {"CONNECTED", "connected"}};
    for (const auto& edit : edits) {
        std::string text = base;
        text.replace(text.find(edit.from), edit.from.size(), edit.to);
        EXPECT_THROW(ConnectionSummary::fromJSON(json(text)), DecodingError) << text;
        EXPECT_THROW(ConnectionSummary::fromJSON(json("[" + text + "]")[0]), DecodingError);
    }
    const auto providers = allCases<ConnectionProvider>();
    EXPECT_EQ(providers.front(), ConnectionProvider::youtube);
    EXPECT_EQ(providers.back(), ConnectionProvider::tazelCalls);
    EXPECT_EQ(label(ConnectionProvider::tazelCalls), "Tazel calls");
}

TEST(Connections, DetailAndPayload) {
    const std::string summary = R"("id":"c","userId":"u","provider":"PHOTOS","status":"PENDING","createdAt":"x","updatedAt":"y")";
    EXPECT_FALSE(ConnectionDetail::fromJSON(json("{" + summary + "}")).data);
    EXPECT_THROW(ConnectionDetail::fromJSON(json("{" + summary + R"(,"data":{"data":1}})")), DecodingError);
    const auto detail = ConnectionDetail::fromJSON(json("{" + summary + R"(,"data":{"provider":"PHOTOS","data":null}})"));
    ASSERT_TRUE(detail.data);
    EXPECT_TRUE(detail.data->data.isNull());
    EXPECT_EQ(detail.toJSON()["data"].dump(), R"({"provider":"PHOTOS","data":null})");
    EXPECT_EQ(ConnectionDetail::fromJSON(detail.toJSON()), detail);
    EXPECT_THROW(ConnectionPayload::fromJSON(json(R"({"provider":"PHOTOS"})")), DecodingError);
    const auto payload = ConnectionPayload::fromJSON(json(R"({"provider":"YOUTUBE","data":{"topics":["a",1,"b"]}})"));
    EXPECT_EQ(payload.data.strings({"topics"}), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace velmora::records
